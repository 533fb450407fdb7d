// The command line's PNG and JPEG readers on arbitrary bytes: as a picture
// (colour, any PNG colour type and depth, any JPEG) and, for a picture that
// reads, the same bytes as its mask (8-bit gray from any PNG).  A file the
// readers refuse gives a message, never a crash or a picture of the wrong size.
#include "fuzz_support.h"

#include "picture.h"

using namespace vorlane;
using namespace vorlane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = ScratchFile("mask.png");  // fixed for the process
  const std::vector<uint8_t> bytes(data, data + size);
  try {
    cli::Image image = cli::DecodePicture(bytes, "input");
    FUZZ_CHECK(image.width() >= 2 && image.height() >= 2);
    FUZZ_CHECK(static_cast<uint64_t>(image.width()) * image.height() * 4 <= INT32_MAX);
    for (size_t i = 3; i < image.byteSize(); i += 4) FUZZ_CHECK(image.bytes()[i] == 0);
    WriteScratch(file, data, size);
    cli::ReadMask(file, image);
  } catch (const cli::CliError& error) {
    FUZZ_CHECK(error.what()[0] != '\0');
  }
  return 0;
}
