// The memory presenter, for tests and the benchmark: it shows nothing and keeps a count of the
// snapshots it was handed and a copy of the newest.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graph.h"
#include "platform/presenter.h"

std::unique_ptr<presenter> make_memory_presenter();
int64_t memory_frames_shown();
std::vector<uint8_t> memory_last_frame();

// The next INITGRAPH opens the memory presenter alone.
inline void graph_use_memory_presenter() {
  graph_use_presenters([] {
    presenter_list list;
    list.push_back(make_memory_presenter());
    return list;
  });
}
