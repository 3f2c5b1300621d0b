/* A stand-in ddraw.dll for the tests: DirectDraw refuses, as on a machine
 * whose display driver offers none. Built with MinGW, placed beside a copy
 * of a game. */
#include <windows.h>

/* DDERR_NODIRECTDRAWHW */
#define NO_DIRECTDRAW ((HRESULT)0x88760237L)

__declspec(dllexport) HRESULT WINAPI DirectDrawCreate(GUID *guid, void **directDraw,
                                                      IUnknown *outer) {
    (void)guid;
    (void)outer;
    if (directDraw) *directDraw = NULL;
    return NO_DIRECTDRAW;
}
