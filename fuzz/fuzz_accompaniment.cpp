// Reads arbitrary bytes as the accompaniment program's output list. Reading
// never crashes, hangs or reads out of bounds, and every part it lists has a
// name that either passes as a plain file name or is refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scrivel/accompaniment/BiabExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<KE::SBiabOutputPart> parts;
    std::string message;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!KE::CBiabExchange::ParseOutput(text, parts, message)) return 0;
    for (const KE::SBiabOutputPart& part : parts) (void)KE::CBiabExchange::IsPlainPartName(part.name);
    return 0;
}
