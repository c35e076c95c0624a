// The floor for the window's figures: the least an SDL program does to
// show a key. It opens a window of the picture's size at --scale N, made
// the way drevakosh-window makes its own, shows one colour, and on each key
// clears to the next colour and presents.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int scale = 1;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0) scale = std::atoi(argv[i + 1]);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 752 * scale,
                                        432 * scale, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window == nullptr ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) return 1;
  SDL_RenderSetLogicalSize(renderer, 752, 432);
  SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
  // The text screen's blue first, then a new colour per key.
  static const Uint8 kColours[][3] = {{0, 0, 0xAA}, {0xAA, 0, 0}, {0, 0xAA, 0}, {0xAA, 0xAA, 0xAA}};
  int current = 0;
  const auto show = [&] {
    const Uint8* c = kColours[current % 4];
    SDL_SetRenderDrawColor(renderer, c[0], c[1], c[2], 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
  };
  show();
  SDL_Event event;
  while (SDL_WaitEvent(&event) != 0) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_KEYDOWN) {
      ++current;
      show();
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) show();
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
