/*
 * Keeps a process-wide map from name to live Provider. The constructor enters the object under the
 * mutex, the destructor removes its name, and find looks the name up under the same lock.
 */
#include "platform/firebird/Provider.h"

#include <map>
#include <mutex>

#include "platform/firebird/Error.h"

namespace fb {
namespace {

// The registry is process-wide and may be reached from several threads.
std::mutex registryMutex;
std::map<std::string, Provider*>& registry() {
  static std::map<std::string, Provider*> providers;
  return providers;
}

}  // namespace

Provider::Provider(std::string name, Query& query) : name_(std::move(name)), query_(query) {
  std::lock_guard<std::mutex> lock(registryMutex);
  // A taken name throws before the constructor completes, so no destructor runs and the existing
  // entry stays where it is.
  if (!registry().emplace(name_, this).second) throw Error("A provider named " + name_ + " already exists");
}

Provider::~Provider() {
  std::lock_guard<std::mutex> lock(registryMutex);
  registry().erase(name_);
}

Provider* Provider::find(const std::string& name) {
  std::lock_guard<std::mutex> lock(registryMutex);
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second;
}

}  // namespace fb
