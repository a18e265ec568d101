#pragma once
// UTF-8 text to the Unicode code points that text layout takes (translated lines come as UTF-8).
// A byte that starts no well-formed sequence (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, cut short) becomes U+FFFD, and decoding resumes at the next byte.

// Writes at most capacity code points of text (NUL-terminated) to codes; returns how many.
unsigned utf8ToCodes(const char* text, unsigned* codes, unsigned capacity);
