// The bridge to the page's script (window.mirvanePage, in web/shell.html). The two calls that
// wait are asynchronous: Asyncify unwinds the program's stack into the browser and rewinds it
// when the promise settles, so the program is written as if it simply waited.
#include "web/page.h"

#include <emscripten.h>

EM_JS(void, page_show_console_js, (const uint8_t* pixels, const char* text, size_t size), {
  mirvanePage.showConsole(HEAPU8.subarray(pixels, pixels + 640 * 200), UTF8ToString(text, size));
});
void page_show_console(const uint8_t* pixels, const char* text, size_t text_size) {
  page_show_console_js(pixels, text, text_size);
}

EM_ASYNC_JS(int, page_next_key_js, (), { return await mirvanePage.nextKey(); });
int page_next_key() { return page_next_key_js(); }

EM_JS(int, page_open_screen_js, (), { return mirvanePage.openScreen() ? 1 : 0; });
bool page_open_screen() { return page_open_screen_js() != 0; }

EM_JS(void, page_show_screen_js, (const uint8_t* pixels), {
  mirvanePage.showScreen(HEAPU8.subarray(pixels, pixels + 640 * 480));
});
void page_show_screen(const uint8_t* pixels) { page_show_screen_js(pixels); }

EM_JS(void, page_close_screen_js, (), { mirvanePage.closeScreen(); });
void page_close_screen() { page_close_screen_js(); }

EM_ASYNC_JS(void, page_yield_js, (), { await mirvanePage.turn(); });
void page_yield() { page_yield_js(); }

EM_JS(void, page_show_sheet_js, (const char* svg, size_t size), {
  mirvanePage.showSheet(UTF8ToString(svg, size));
});
void page_show_sheet(const char* svg, size_t size) { page_show_sheet_js(svg, size); }

EM_JS(void, page_open_sheet_js, (), { mirvanePage.openSheet(); });
void page_open_sheet() { page_open_sheet_js(); }
