#pragma once

namespace mg
{

// True when the bytes up to length (or the first zero byte) are well-formed UTF-8: no stray
// or missing continuation bytes, no over-long forms, no UTF-16 surrogates, nothing above
// U+10FFFF. JUCE's own check (CharPointer_UTF8::isValidString) looks only at the byte
// pattern, and its readers decode an over-long form into a character whose UTF-8 spelling
// is shorter than the bytes it came from.
bool isWellFormedUtf8 (const char* text, int length) noexcept;

} // namespace mg
