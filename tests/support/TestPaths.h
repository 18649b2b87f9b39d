#pragma once

#include <string>

namespace mgtest
{

// The repository root, and the shared folder beside the checkout (the source model).
inline std::string sourceDir() { return MELOGRA_SOURCE_DIR; }
inline std::string sourcePath (const std::string& relative) { return sourceDir() + "/" + relative; }

} // namespace mgtest
