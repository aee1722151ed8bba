#include "platform/ExecutableFormat.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/UniqueFd.h"

namespace platform {
namespace {

// The identification and header fields that decide whether the loader of
// this machine takes the file. The fields read sit at the same offsets in
// the 32- and 64-bit headers.
struct Header {
  unsigned char ident[EI_NIDENT];
  Elf64_Half type;
  Elf64_Half machine;
};

std::optional<Header> readHeader(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return std::nullopt;
  Elf64_Ehdr raw{};
  if (::pread(fd.get(), &raw, sizeof raw, 0) != static_cast<ssize_t>(sizeof raw)) return std::nullopt;
  Header header{};
  std::memcpy(header.ident, raw.e_ident, EI_NIDENT);
  header.type = raw.e_type;
  header.machine = raw.e_machine;
  if (std::memcmp(header.ident, ELFMAG, SELFMAG) != 0) return std::nullopt;
  return header;
}

}  // namespace

std::optional<std::string> executableFormatMismatch(const std::string& path, const std::string& reference) {
  auto mine = readHeader(reference);
  auto theirs = readHeader(path);
  if (!theirs) return "não é um executável ELF (ou está incompleto)";
  if (!mine) return "o executável atual não pôde ser lido para comparação";
  if (theirs->ident[EI_CLASS] != mine->ident[EI_CLASS] || theirs->ident[EI_DATA] != mine->ident[EI_DATA] ||
      theirs->machine != mine->machine)
    return "é um executável para outra máquina (tipo " + std::to_string(theirs->machine) + ")";
  if (theirs->type != ET_EXEC && theirs->type != ET_DYN) return "não é um programa executável";
  return std::nullopt;
}

}  // namespace platform
