/*
 * Draws the console screen in the window, either through a SurfaceView or through a renderer with
 * one streaming texture per blink phase. show picks the phase's slot, lets its ShownScreen draw
 * changed cells into that slot's pixel buffer, uploads only the changed rectangle, and calls
 * draw_frame when something was drawn, the phase switched or expose asked for it. With aspect,
 * draw_frame enlarges the shown texture by whole numbers into a target texture, kept while its
 * factors (enlarged_x_, enlarged_y_; 0 meaning out of date) match, then copies it smoothly into
 * the centred placement.
 */
#include "window/picture.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "raster/palette.h"

namespace window {

std::unique_ptr<Picture> Picture::create(SDL_Window* window, bool on_surface, bool aspect, std::string& error) {
  // new rather than make_unique, since the constructor is private.
  std::unique_ptr<Picture> picture(new Picture(window, aspect));
  if (on_surface) {
    // X11's own shared-memory pixels, not a texture of a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    picture->surface_ = std::make_unique<SurfaceView>(window);
    return picture;
  }
  SDL_Renderer*& renderer = picture->renderer_;
  // Target textures are asked for first for the aspect enlargement; the plain renderer taken
  // otherwise leaves draw_frame scaling in one step.
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  // With no renderer both textures stay null, and the check below reports SDL's error.
  for (SDL_Texture*& texture : picture->textures_) {
    if (renderer != nullptr) {
      // 32-bit pixels: the format renderers take without converting.
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kPicture.width,
                                  kPicture.height);
    }
  }
  if (picture->textures_[0] == nullptr || picture->textures_[1] == nullptr) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return nullptr;
  }
  // Nearest scaling keeps whole-number enlargements sharp.
  for (SDL_Texture* texture : picture->textures_) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  if (!aspect) {
    // Whole-number scaling, centred, by the renderer itself.
    SDL_RenderSetLogicalSize(renderer, kPicture.width, kPicture.height);
    // The renderer centres the picture at whole scales, and the clear in draw_frame fills the bars
    // beside it with the border colour.
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  }
  return picture;
}

Picture::Picture(SDL_Window* window, bool aspect) : window_(window), aspect_(aspect) {}

Picture::~Picture() {
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  for (SDL_Texture* texture : textures_) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
  }
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

void Picture::textures_lost() {
  // Each ShownScreen forgets what it drew, so the next show redraws and uploads the whole picture;
  // 0 marks the enlarged copy stale.
  for (raster::ShownScreen& shown : shown_) shown.forget();
  enlarged_x_ = enlarged_y_ = 0;
}

void Picture::show(const console::Console& screen, console::BlinkPhase phase) {
  if (surface_) {
    // A pending present forces the surface to be drawn whole; the flag is cleared only when the
    // surface reports it drew.
    if (needs_present_) surface_->invalidate();
    if (surface_->show(screen, phase)) needs_present_ = false;
    return;
  }
  // Slot 0 holds the visible phase, slot 1 the hidden one.
  const int index = phase == console::BlinkPhase::kVisible ? 0 : 1;
  const auto slot = static_cast<std::size_t>(index);
  std::vector<std::uint32_t>& pixels = pixels_[slot];
  pixels.resize(static_cast<std::size_t>(kPicture.width) * static_cast<std::size_t>(kPicture.height));
  // The textures' format: 0x00RRGGBB.
  static const raster::PixelColours kColours = raster::packed_colours();
  const raster::PixelTarget target{pixels.data(), kPicture.width, 1, kColours};
  if (const std::optional<raster::PictureArea> drawn = shown_[slot].show(screen, phase, target)) {
    const SDL_Rect area{drawn->x, drawn->y, drawn->width, drawn->height};
    // The upload starts at the changed area's top-left pixel, with the full row as pitch: 752 x 4
    // = 3008 bytes.
    const std::uint32_t* first = pixels.data() + static_cast<std::ptrdiff_t>(area.y) * kPicture.width + area.x;
    SDL_UpdateTexture(textures_[slot], &area, first, kPicture.width * 4);
    needs_present_ = true;
    // Only a change to the phase on screen makes the enlarged copy stale; the other phase's copy
    // is rebuilt when it is switched to below.
    if (index == shown_phase_) enlarged_x_ = enlarged_y_ = 0;  // the enlarged copy is out of date
  }
  if (index != shown_phase_) {
    shown_phase_ = index;
    needs_present_ = true;
    enlarged_x_ = enlarged_y_ = 0;
  }
  if (needs_present_) {
    draw_frame(screen.border_colour());
    needs_present_ = false;
  }
}

void Picture::draw_frame(int border_colour) {
  // The area around the picture shows the border colour.
  SDL_Texture* const picture = textures_[static_cast<std::size_t>(shown_phase_)];
  const raster::Rgb border = raster::palette_colour(border_colour);
  SDL_SetRenderDrawColor(renderer_, border.r, border.g, border.b, 255);
  // The clear fills everything outside the picture with the border colour.
  SDL_RenderClear(renderer_);
  if (!aspect_) {
    SDL_RenderCopy(renderer_, picture, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    return;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  // Taken from the output size on each frame, so a resize brings new factors; for a 1920 x 1080
  // output the picture becomes 1114 x 864 at (403, 108), prescaled 2 x 2 to 1504 x 864 and
  // smoothed down.
  const Placement placement = place_shaped_picture(kPicture, Size{width, height});
  if (enlarged_ == nullptr || enlarged_x_ != placement.prescale_x || enlarged_y_ != placement.prescale_y) {
    int texture_width = 0, texture_height = 0;
    // An existing texture of the wanted size is reused, only redrawn.
    if (enlarged_ != nullptr) SDL_QueryTexture(enlarged_, nullptr, nullptr, &texture_width, &texture_height);
    const int want_width = kPicture.width * placement.prescale_x;
    const int want_height = kPicture.height * placement.prescale_y;
    if (enlarged_ == nullptr || texture_width != want_width || texture_height != want_height) {
      if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
      enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, want_width,
                                    want_height);
      if (enlarged_ != nullptr) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    }
    // If the target cannot be set, enlarged_x_ stays 0 and the picture is copied straight to the
    // rectangle below.
    if (enlarged_ != nullptr && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
      SDL_RenderCopy(renderer_, picture, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      enlarged_x_ = placement.prescale_x;
      enlarged_y_ = placement.prescale_y;
    }
    // Cleared again after the detour through the target texture, so the frame starts from the
    // border colour.
    SDL_SetRenderDrawColor(renderer_, border.r, border.g, border.b, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect target{placement.rect.x, placement.rect.y, placement.rect.width, placement.rect.height};
  // Without a target texture the picture is scaled in one step.
  SDL_RenderCopy(renderer_, enlarged_x_ != 0 ? enlarged_ : picture, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

}  // namespace window
