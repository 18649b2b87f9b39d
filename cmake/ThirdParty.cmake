find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
# Debian builds JUCE without its bundled codecs: link the system ones.
pkg_check_modules(MELOGRA_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
pkg_check_modules(MELOGRA_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
