/*
 * Turns the command line's output names into a list of files, opens them and finally puts them in
 * place. The calls run in that order: asked_outputs, open_outputs, then commit_outputs once the
 * contents are written. Failures go through fail_writing, whose status is handed back.
 */
#include "hueprep/cli/outputs.h"

#include <vector>

#include "hueprep/cli/messages.h"

namespace hueprep::cli {

int outputs::index(const output* out) const {
  for (std::size_t k = 0; k < all.size(); ++k)
    if (all[k].get() == out) return static_cast<int>(k);
  return -1;
}

bool outputs::data_stream_shared() const {
  for (const auto& out : all)
    if (out.get() != data && out->file.same_stream(data->file)) return true;
  return false;
}

outputs asked_outputs(const command_line& line) {
  outputs files;
  auto add = [&files](const std::string& name) {
    // Each output is held by its own pointer, so the address returned stays good as `all` grows.
    files.all.push_back(std::make_unique<output>(name));
    return files.all.back().get();
  };
  files.data = add(line.output);
  if (line.ids) files.ids = add(*line.ids);
  if (line.components) files.components = add(*line.components);
  if (line.plot) files.plot = add(*line.plot);
  if (line.table) files.table = add(*line.table);
  return files;
}

int open_outputs(outputs& files) {
  for (std::size_t k = 0; k < files.all.size(); ++k) {
    output& out = *files.all[k];
    if (!out.file.open()) return fail_writing(out.name, out.file.reason());
    // Looking only at earlier outputs checks each pair once: the third against the first and
    // second.
    for (std::size_t before = 0; before < k; ++before) {
      if (out.file.same_place(files.all[before]->file)) {
        const std::string why =
            "the same file as " + files.all[before]->name + ": two outputs in one file";
        return fail_writing(out.name, why.c_str());
      }
    }
  }
  return 0;
}

int commit_outputs(outputs& files) {
  std::vector<output_file*> all;
  for (const auto& out : files.all) all.push_back(&out->file);
  const std::size_t failed = output_file::commit_all(all.data(), all.size());
  // The result is the failed output's index, or the count when none failed; `all` keeps the order
  // of files.all, so the index fits both.
  if (failed == all.size()) return 0;
  return fail_writing(files.all[failed]->name, files.all[failed]->file.reason());
}

}  // namespace hueprep::cli
