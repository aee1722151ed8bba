#include "service/OperatorCommands.h"

std::optional<int> runOperatorCommand(const std::vector<std::string>&) { return std::nullopt; }
