// The plot's canvas keeps the memory its drawing needs: under a limit on
// the address space that leaves nothing beyond what the canvas kept, the
// plot is still drawn whole, in each format. (cairo, short of memory in
// the middle of a drawing, can crash where it should fail.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "address_space.h"
#include "hueprep/analysis/principal_components.h"
#include "hueprep/analysis/statistics.h"
#include "hueprep/output/plot/corner_plot.h"
#include "hueprep/select/tables.h"

namespace plot_room_test {
namespace {

using namespace hueprep;
using namespace hueprep::plot;

TEST(PlotCanvas, KeepsTheMemoryOfItsDrawing) {
#if defined(HUEPREP_SANITIZE)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, beyond any limit";
#endif
  constexpr std::int64_t rows = 5000;
  colour_tables tables(rows);
  ASSERT_TRUE(tables.reserved());
  std::mt19937 rng(7);
  std::normal_distribution<float> spread(0.3f, 0.2f);
  for (std::int64_t k = 0; k < rows; ++k)
    for (int j = 0; j < 4; ++j) {
      tables.colours[k][j] = spread(rng) * static_cast<float>(j + 1);
      tables.errors[k][j] = 0.01f;
    }
  double avg[4], cov[4][4];
  centre_colours(tables.colours, rows, avg);
  covariances(tables.colours, rows, cov);
  const principal_components pc = principal_axes(cov);
  const plot_data data{
      &tables, rows, avg,
      cov,     &pc,  std::string(200, 'c') + " \xe2\x80\x94 5000 selected, maximum error 0.1"};
  for (const plot_format format : {plot_format::png, plot_format::svg, plot_format::pdf}) {
    SCOPED_TRACE(static_cast<int>(format));
    char path[] = "/tmp/hueprep-plot-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const pid_t child = ::fork();
    if (child == 0) {
      plot_canvas canvas(format);
      limit_address_space(0);
      std::string why;
      const bool drawn = draw_corner_plot(fd, canvas, data, why);
      if (!drawn) std::fprintf(stderr, "%s\n", why.c_str());
      ::_exit(drawn ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GT(::lseek(fd, 0, SEEK_END), 10000);
    ::close(fd);
    ::unlink(path);
  }
}

}  // namespace
}  // namespace plot_room_test
