#pragma once
// The package as one JSON object: every named trailer field as stored, the settings strings by
// name, the records in file order and the named-data directory. Other tools read this shape.
#include <nlohmann/json.hpp>

#include "package/PackageReader.h"

namespace lumivale {

nlohmann::ordered_json InspectJson(const TPackage& package);

}  // namespace lumivale
