#include "window/picture.h"

#include <algorithm>
#include <cstdint>

#include "raster/palette.h"

namespace window {

std::unique_ptr<Picture> Picture::create(SDL_Window* window, bool on_surface, bool aspect, std::string& error) {
  std::unique_ptr<Picture> picture(new Picture(window, aspect));
  if (on_surface) {
    // X11's own shared-memory pixels, not a texture of a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    picture->surface_ = std::make_unique<SurfaceView>(window);
    return picture;
  }
  SDL_Renderer*& renderer = picture->renderer_;
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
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
  for (SDL_Texture* texture : picture->textures_) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  if (!aspect) {
    // Whole-number scaling, centred, by the renderer itself.
    SDL_RenderSetLogicalSize(renderer, kPicture.width, kPicture.height);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  }
  return picture;
}

Picture::Picture(SDL_Window* window, bool aspect)
    : window_(window),
      aspect_(aspect),
      images_{raster::Image(raster::kImageWidth, raster::kImageHeight),
              raster::Image(raster::kImageWidth, raster::kImageHeight)} {}

Picture::~Picture() {
  if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
  for (SDL_Texture* texture : textures_) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
  }
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

void Picture::textures_lost() {
  content_ = {};
  enlarged_x_ = enlarged_y_ = 0;
}

void Picture::show(const console::Console& screen, console::BlinkPhase phase) {
  Content now;
  now.cells = screen.cells();
  now.border = screen.border_colour();
  now.cursor_visible = screen.cursor_visible();
  now.cursor = screen.cursor();
  const int index = phase == console::BlinkPhase::kVisible ? 0 : 1;
  const auto slot = static_cast<std::size_t>(index);
  if (!content_[slot] || *content_[slot] != now) {
    raster::Image& image = images_[slot];
    raster::render_screen(screen, phase, image);
    if (!surface_) {
      const SDL_Rect area =
          content_[slot] ? changed_area(*content_[slot], now) : SDL_Rect{0, 0, kPicture.width, kPicture.height};
      upload_.resize(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h));
      std::size_t i = 0;
      for (int y = area.y; y < area.y + area.h; ++y) {
        for (int x = area.x; x < area.x + area.w; ++x) {
          const raster::Rgb rgb = image.at(x, y);
          upload_[i++] = static_cast<std::uint32_t>(rgb.r) << 16 | static_cast<std::uint32_t>(rgb.g) << 8 | rgb.b;
        }
      }
      SDL_UpdateTexture(textures_[slot], &area, upload_.data(), area.w * 4);
    }
    content_[slot] = now;
    needs_present_ = true;
    if (index == shown_phase_) enlarged_x_ = enlarged_y_ = 0;  // the enlarged copy is out of date
  }
  if (surface_) {
    show_on_surface(now, index);
    return;
  }
  if (index != shown_phase_) {
    shown_phase_ = index;
    needs_present_ = true;
    enlarged_x_ = enlarged_y_ = 0;
  }
  if (needs_present_) {
    draw_frame();
    needs_present_ = false;
  }
}

SDL_Rect Picture::changed_area(const Content& before, const Content& after) {
  const SDL_Rect whole{0, 0, kPicture.width, kPicture.height};
  if (before.border != after.border) return whole;
  return surface_area(before, 0, after, 0).value_or(whole);
}

std::optional<SDL_Rect> Picture::surface_area(const Content& before, int before_phase, const Content& after,
                                             int after_phase) {
  int top = console::kRows + 1, bottom = 0, left = console::kColumns + 1, right = 0;
  const auto include = [&](console::Position cell) {
    top = std::min(top, cell.row);
    bottom = std::max(bottom, cell.row);
    left = std::min(left, cell.column);
    right = std::max(right, cell.column);
  };
  const bool phase_changed = before_phase != after_phase;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const std::size_t i = static_cast<std::size_t>((row - 1) * console::kColumns + (column - 1));
      if (before.cells[i] != after.cells[i] ||
          (phase_changed && (console::blinks_visibly(before.cells[i]) || console::blinks_visibly(after.cells[i])))) {
        include({row, column});
      }
    }
  }
  if (phase_changed || before.cursor_visible != after.cursor_visible || before.cursor != after.cursor) {
    if (before.cursor_visible) include(before.cursor);
    if (after.cursor_visible) include(after.cursor);
  }
  if (bottom == 0) return std::nullopt;
  return SDL_Rect{raster::cell_x(left), raster::cell_y(top), (right - left + 1) * raster::kCellWidth,
                  (bottom - top + 1) * raster::kCellHeight};
}

void Picture::show_on_surface(const Content& now, int phase) {
  shown_phase_ = phase;
  SDL_Rect area{0, 0, kPicture.width, kPicture.height};
  if (needs_present_ || !on_surface_ || on_surface_->content.border != now.border) {
    surface_->invalidate();
  } else {
    const std::optional<SDL_Rect> changed = surface_area(on_surface_->content, on_surface_->phase, now, phase);
    if (!changed) return;
    area = *changed;
  }
  const raster::Rgb border = raster::palette_colour(now.border);
  if (surface_->show(images_[static_cast<std::size_t>(phase)], area, border)) {
    on_surface_ = Shown{now, phase};
    needs_present_ = false;
  }
}

void Picture::draw_frame() {
  // The area around the picture shows the border colour.
  SDL_Texture* const picture = textures_[static_cast<std::size_t>(shown_phase_)];
  const auto& content = content_[static_cast<std::size_t>(shown_phase_)];
  const raster::Rgb border = raster::palette_colour(content ? content->border : 0);
  SDL_SetRenderDrawColor(renderer_, border.r, border.g, border.b, 255);
  SDL_RenderClear(renderer_);
  if (!aspect_) {
    SDL_RenderCopy(renderer_, picture, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    return;
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Placement placement = place_shaped_picture(kPicture, Size{width, height});
  if (enlarged_ == nullptr || enlarged_x_ != placement.prescale_x || enlarged_y_ != placement.prescale_y) {
    int texture_width = 0, texture_height = 0;
    if (enlarged_ != nullptr) SDL_QueryTexture(enlarged_, nullptr, nullptr, &texture_width, &texture_height);
    const int want_width = kPicture.width * placement.prescale_x;
    const int want_height = kPicture.height * placement.prescale_y;
    if (enlarged_ == nullptr || texture_width != want_width || texture_height != want_height) {
      if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
      enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, want_width,
                                    want_height);
      if (enlarged_ != nullptr) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    }
    if (enlarged_ != nullptr && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
      SDL_RenderCopy(renderer_, picture, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      enlarged_x_ = placement.prescale_x;
      enlarged_y_ = placement.prescale_y;
    }
    SDL_SetRenderDrawColor(renderer_, border.r, border.g, border.b, 255);
    SDL_RenderClear(renderer_);
  }
  const SDL_Rect target{placement.rect.x, placement.rect.y, placement.rect.width, placement.rect.height};
  // Without a target texture the picture is scaled in one step.
  SDL_RenderCopy(renderer_, enlarged_x_ != 0 ? enlarged_ : picture, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

}  // namespace window
