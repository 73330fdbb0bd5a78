#pragma once
// The output files a run was asked for, each under the name the user gave,
// in the order they are opened and put in place: var.dat first, then
// --ids, --components, --plot and --table.
#include <memory>
#include <string>
#include <vector>

#include "hueprep/cli/command_line.h"
#include "hueprep/output/output_file.h"

namespace hueprep::cli {

struct output {
  const std::string& name;  // the command line's
  output_file file;
  explicit output(const std::string& given) : name(given), file(given) {}
};

struct outputs {
  std::vector<std::unique_ptr<output>> all;
  output* data = nullptr;
  output* ids = nullptr;
  output* components = nullptr;
  output* plot = nullptr;
  output* table = nullptr;

  // Where `out` stands in `all`, or -1.
  int index(const output* out) const;

  // Whether another output is written in place onto the data file's own
  // stream (standard output under two names).
  bool data_stream_shared() const;
};

// The outputs `line` asks for, none of them opened yet; `line` must outlive
// them.
outputs asked_outputs(const command_line& line);

// Opens every output, in order: 0, or the status of the first that cannot
// be written, told -- one put in the same place as an output before it
// (./var.dat and var.dat, a hard link) among them, as the one written last
// would replace the other.
int open_outputs(outputs& files);

// Puts every output in place at once (output_file::commit_all): 0, or the
// status of the failure, told.
int commit_outputs(outputs& files);

}  // namespace hueprep::cli
