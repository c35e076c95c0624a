/*
 * Includes SDL and returns whether SDL_WasInit(0) reports any SDL subsystem as initialised.
 */
#include <SDL.h>

int uses_sdl() { return SDL_WasInit(0) != 0; }
