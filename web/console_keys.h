// The keys the page holds, typed and not yet read (web/console.cpp): the graphics library's key
// poll on the page.
#pragma once

int console_keys_queued();
