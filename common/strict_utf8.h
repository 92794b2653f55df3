// The one strict reading of UTF-8 that the host applies to outside text (a
// second start's hand-over, the update feed's JSON, the log's fields).
#ifndef COMMON_STRICT_UTF8_H_
#define COMMON_STRICT_UTF8_H_

#include <cstddef>
#include <string_view>

// How the UTF-8 sequence that `text` starts with reads: when `complete`, a
// well-formed sequence of `length` bytes; otherwise its maximal ill-formed
// part, `length` bytes (at least one; none for an empty text): a byte that
// starts no sequence, or the longest start of a sequence that cannot go on.
// The ranges allow only the shortest form of a scalar value.
struct Utf8Sequence {
  size_t length = 0;
  bool complete = false;
};
Utf8Sequence ReadUtf8Sequence(std::string_view text);

// The byte length of the well-formed UTF-8 sequence that `text` starts with,
// or 0 when it starts with none (or is empty): the shortest form of a scalar
// value only, so no overlong forms, no surrogates, nothing above U+10FFFF,
// no truncated sequence and no stray continuation byte.
size_t StrictUtf8Length(std::string_view text);

// Well-formed UTF-8 throughout: every sequence as StrictUtf8Length reads it.
bool IsStrictUtf8(std::string_view text);

#endif  // COMMON_STRICT_UTF8_H_
