// Sizes in the standard codec: one byte below 254, else a marker byte then
// a 16-bit (254) or 32-bit (255) little-endian size.
#ifndef STANDIN_WRAPPER_SIZE_MARKERS_H_
#define STANDIN_WRAPPER_SIZE_MARKERS_H_

#include <cstdint>

namespace flutter {
namespace internal {

inline constexpr uint8_t kSize16Marker = 254;
inline constexpr uint8_t kSize32Marker = 255;

}  // namespace internal
}  // namespace flutter

#endif  // STANDIN_WRAPPER_SIZE_MARKERS_H_
