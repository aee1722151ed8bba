#pragma once
// One name/value field of a form post. Both texts are UTF-8 and fixed by
// the constructor.
#include <string>

class TPostField {
 public:
  TPostField(std::string name, std::string value);

  const std::string& getName() const { return name_; }
  const std::string& getValue() const { return value_; }

 private:
  std::string name_;
  std::string value_;
};
