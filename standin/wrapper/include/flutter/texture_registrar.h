#ifndef STANDIN_WRAPPER_FLUTTER_TEXTURE_REGISTRAR_H_
#define STANDIN_WRAPPER_FLUTTER_TEXTURE_REGISTRAR_H_

#include <cstdint>
#include <functional>

#include "flutter_texture_registrar.h"

namespace flutter {

// The engine's textures as a plug-in reaches them. The stand-in engine has
// no kind of texture to register, so only the ids' operations are here.
class TextureRegistrar {
 public:
  virtual ~TextureRegistrar() = default;

  // False when the engine knows no texture of that id.
  virtual bool MarkTextureFrameAvailable(int64_t texture_id) = 0;

  // `callback`, when set, runs once the texture is gone.
  virtual void UnregisterTexture(int64_t texture_id, std::function<void()> callback) = 0;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_TEXTURE_REGISTRAR_H_
