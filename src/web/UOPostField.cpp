/*
 * Builds a form field by moving its name and value in.
 */
#include "web/UOPostField.h"

#include <utility>

TPostField::TPostField(std::string name, std::string value) : name_(std::move(name)), value_(std::move(value)) {}
