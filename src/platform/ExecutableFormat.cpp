#include "platform/ExecutableFormat.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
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
  bool complete = true;  // (64-bit) every segment and the section table lie within the file
};

// Whether the file holds all that its 64-bit header declares: a copy cut
// short may still start, and fail only when it touches what is missing.
bool declaresOnlyWhatItHolds(int fd, const Elf64_Ehdr& header) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return false;
  const auto size = static_cast<Elf64_Off>(st.st_size);
  if (header.e_shnum > 0 && header.e_shoff + Elf64_Off(header.e_shnum) * header.e_shentsize > size) return false;
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phoff + Elf64_Off(header.e_phnum) * header.e_phentsize > size)
    return false;
  for (Elf64_Half i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    if (::pread(fd, &segment, sizeof segment, static_cast<off_t>(header.e_phoff + i * sizeof segment)) !=
        static_cast<ssize_t>(sizeof segment))
      return false;
    if (segment.p_offset + segment.p_filesz > size) return false;
  }
  return true;
}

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
  if (header.ident[EI_CLASS] == ELFCLASS64) header.complete = declaresOnlyWhatItHolds(fd.get(), raw);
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
  if (!theirs->complete) return "está incompleto (o arquivo acaba antes do que o seu cabeçalho declara)";
  return std::nullopt;
}

}  // namespace platform
