# Numbers: the x86-64 baseline with no contraction of float expressions, so the float
# arithmetic written in the code is the arithmetic that runs. Wider instruction sets are
# used only through runtime dispatch inside the engine.
add_compile_options(-ffp-contract=off)
# Sized deallocation as GCC has it in C++14 and later: the allocation-counting tests replace
# the sized operator delete too, which clang otherwise neither declares nor calls.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    add_compile_options(-march=x86-64 -mtune=generic)
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

if(MELOGRA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                        -gline-tables-only)
    add_link_options(-fsanitize=address,undefined)
endif()

option(MELOGRA_TSAN "Build with ThreadSanitizer (for the concurrency tests)" OFF)
if(MELOGRA_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(MELOGRA_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "MELOGRA_FUZZ needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# JUCE's recommended warnings for our own targets only: JUCE's module sources are compiled in
# melogra_juce without them, and JUCE's headers come in as system headers. CI makes them errors
# (MELOGRA_WERROR), so a new warning in our code fails the test run but never one of JUCE's.
option(MELOGRA_WERROR "Treat warnings in our own code as errors" OFF)
function(melogra_warnings target)
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    target_compile_options(${target} PRIVATE -Wextra)
    if(MELOGRA_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
