// ASCII letter case, for the texts whose rules fold only A-Z (schemes, host
// names, library names), never by a locale.
#ifndef COMMON_ASCII_H_
#define COMMON_ASCII_H_

inline char FoldAsciiCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

#endif  // COMMON_ASCII_H_
