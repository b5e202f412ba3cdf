// The several-variable entry points the command line calls, as names for the
// one generator's (generate.h).
#pragma once

#include <cstdint>
#include <optional>

#include "core/generate.h"

namespace plenwick {

using MultiRequest = Request;
using MultiRefusal = Refusal;

[[nodiscard]] inline std::optional<Refusal> CheckMultiRequest(const Request& request) { return Check(request); }
[[nodiscard]] inline uint64_t MultiItemCount(const Request& request) { return ItemCount(request); }
[[nodiscard]] inline std::optional<Refusal> StreamMultiBatchUtf8(const Request& request, const Utf8Sink& sink) {
  return StreamUtf8(request, sink);
}

}  // namespace plenwick
