#pragma once

#include <juce_core/juce_core.h>

namespace mg
{

// The leading decimal number of a text, read as juce::String::getDoubleValue reads it
// (leading white space, optional sign, digits with an optional point and exponent, "inf" and
// "nan"; 0 when the text starts with no number), but safe on any text: JUCE's reader
// overflows an int on an absurdly long exponent. Values beyond double's range give ±infinity,
// values too small give 0.
double readLeadingNumber (const juce::String& text);

// A stored value as a number: strings are read with readLeadingNumber, other values convert
// as juce::var does.
double numberOf (const juce::var& value);

} // namespace mg
