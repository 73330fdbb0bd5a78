// hueprep-mpi under mpirun on 1 to 4 ranks against hueprep on one
// machine: standard output, standard error, the exit status, var.dat,
// --ids, --components, --table and the plot, byte for byte, on every
// format, many catalogues, bad lines and failures (a failure's lines then
// name the rank that met it); and a rank killed, which leaves no temporary
// file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "run_fixture.h"
#include "sweeps.h"

namespace run_mpi_test {
namespace {

using namespace hueprep_test;

// A brief sweep takes two of the four rank counts: one rank alone, and
// three, where the middle one both receives and sends.
const bool brief = brief_sweeps();

#if defined(HUEPREP_MPI)

// mpirun quick on one machine: shared memory between the ranks, none of
// the network's transports looked for. Under the sanitizers, Open MPI's
// own allocations, never freed, are no leaks of the program's: the leak
// check is left to the other tests.
const std::string mpi_transports =
    "export OMPI_MCA_btl=self,vader OMPI_MCA_pml=ob1 OMPI_MCA_osc=pt2pt OMPI_MCA_mtl=^ofi "
    "OMPI_MCA_coll=^hcoll;" +
    std::string(sanitized ? " export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;" : "");
// And the ranks of a failed job ended at once (mpirun's notices of a failed
// job are left out by -q).
const std::string mpi_setup = mpi_transports + " export OMPI_MCA_odls_base_sigkill_timeout=0;";

std::string mpirun(int ranks) {
  return std::string("'" + mpiexec + "' ") + (::geteuid() == 0 ? "--allow-run-as-root " : "") +
         "--oversubscribe -q -n " + std::to_string(ranks) + " '" + hueprep_mpi_bin + "'";
}

class Mpi : public Run {
 protected:
  struct outputs {
    int status = -1;
    std::string out, err, var_dat, ids, components, plot, table;
  };

  // Runs `program` with `args` in the working directory over an old
  // var.dat; its outputs, the files removed afterwards.
  outputs run_program(const std::string& setup, const std::string& program,
                      const std::string& args) {
    write_file(dir_ / "var.dat", "old\n");
    const std::string command = command_in(dir_, setup, program + " --no-progress " + args,
                                           "< /dev/null > '" + (root_ / "stdout").string() +
                                               "' 2> '" + (root_ / "stderr").string() + "'");
    const int status = shell(command);
    outputs o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = read_file(root_ / "stdout");
    o.err = read_file(root_ / "stderr");
    for (auto [name, into] : {std::pair{"var.dat", &o.var_dat}, std::pair{"ids.txt", &o.ids},
                              std::pair{"pc.txt", &o.components}, std::pair{"plot.png", &o.plot},
                              std::pair{"table.fits", &o.table}}) {
      *into = read_file(dir_ / name);
      fs::remove(dir_ / name);
    }
    return o;
  }

  // Fixture catalogues of every format, several of them, compressed ones
  // (the last of `many` cut short past what a check of its head reads),
  // bad and blank lines, and tables of fluxes and of extinction.
  void make_fixtures() {
    make_tables(400, 21);
    for (const char* what : {"fluxes", "deredden"})
      ASSERT_EQ(shell(std::string(python) + " '" + photometry_script + "' " + what + " '" +
                      dir_.string() + "'"),
                0);
    write_bad_and_quoted();
    ASSERT_EQ(shell("cd '" + dir_.string() +
                    "' && gzip -k cat.txt && gzip -k casjobs.csv && gzip -k dr16q.fits && "
                    "split -n l/8 -d cat.txt part && mkdir many && '" +
                    make_catalogue_bin +
                    "' 8000 5 > large.txt && split -n l/8 -d large.txt many/ && gzip many/* && "
                    "head -c 100000 many/07.gz > cut.gz && mv cut.gz many/07.gz"),
              0);
  }

  // A HATS catalogue of casjobs.csv's rows in three partitions, where
  // DuckDB is installed to write them: whether it was made.
  bool make_hats() {
    fs::create_directories(dir_ / "hats/dataset/Norder=1/Dir=0");
    for (int part = 0; part < 3; ++part) {
      const std::string sql =
          "COPY (SELECT * FROM read_csv('casjobs.csv', skip=1, header=true) LIMIT 150 OFFSET " +
          std::to_string(150 * part) +
          ") TO 'hats/dataset/Norder=1/Dir=0/Npix=" + std::to_string(part) +
          ".parquet' (FORMAT parquet)";
      if (shell(command_in(dir_, "", "'" + duckdb_sql_bin + "' \"" + sql + "\"", "2> /dev/null")) !=
          0)
        return false;
    }
    write_file(dir_ / "hats/properties", "obs_collection=casjobs\n");
    return true;
  }
};

TEST_F(Mpi, RanksGiveTheOneMachineRun) {
  make_fixtures();
  const bool hats = make_hats();
  const std::string ids = "--ids=ids.txt --components=pc.txt --pca ";
  struct {
    const char* what;
    std::string args;
    bool named_rank;  // the failure is met by a rank other than the first
  } cases[] = {
      {"fixed columns, in parts", ids + "--part-size=8K cat.txt 0.1", false},
      {"CSV, in parts", ids + "--part-size=4K casjobs.csv 0.1", false},
      {"TSV, and the table of the selection", ids + "--table=table.fits astropy.tsv 0.1", false},
      {"ECSV", ids + "comma.ecsv 0.1", false},
      {"FITS, in parts", ids + "--part-size=2K dr16q.fits 0.1", false},
      {"missing values", ids + "missing.csv 0.1", false},
      {"a HATS catalogue, its partitions shared", ids + "--table=table.fits hats 0.1", false},
      {"extinction taken off, in parts", ids + "--deredden --part-size=4K extinction.csv 1e5",
       false},
      {"fluxes, the columns named, Pogson magnitudes, in parts",
       "--columns=flux_u,sigma_u,flux_g,sigma_g,flux_r,sigma_r,flux_i,sigma_i,flux_z,sigma_z "
       "--fluxes=nanomaggies --magnitudes=pogson --part-size=4K sdss_sigma.csv 1e5",
       false},
      {"the plot, from every rank's rows", "--plot=plot.png --part-size=8K cat.txt 0.1", false},
      {"compressed, mixed", ids + "cat.txt.gz casjobs.csv.gz dr16q.fits.gz 0.1", false},
      {"many catalogues, and the table of the selection",
       ids + "--table=table.fits -e 0.1 part00 part01 part02 part03 part04 part05 part06", false},
      {"bad and blank lines, stop", ids + "--part-size=100 bad.txt quoted.csv cat.txt 0.1", false},
      {"bad and blank lines, skip", "--on-bad-line=skip --part-size=100 bad.txt quoted.csv 0.1",
       false},
      {"a bad line in the last catalogue, fail",
       "--on-bad-line=fail part00 part01 part02 part03 bad.txt 0.1", true},
      {"more rows than the tables hold", "--max-rows=50 --part-size=4K cat.txt 5", false},
      {"nothing selected", ids + "--table=table.fits cat.txt casjobs.csv 0", false},
      {"a compressed catalogue cut short, last", "-e 0.1 many", true},
      {"a catalogue that is not there", "cat.txt none.txt 0.1", false},
      {"var.dat on standard output, in place", "-o /dev/stdout --part-size=4K cat.txt 0.1", false},
      {"var.dat and the components on standard output, the components first",
       "-o /dev/stdout --components=/dev/fd/1 --part-size=4K cat.txt 0.1", false},
      {"a full device, met by the first rank", "-o /dev/full cat.txt 0.1", false},
      {"no MAX_ERROR", "cat.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!hats && c.args.find(" hats ") != std::string::npos) continue;  // no DuckDB here
    const outputs one = run_program("", "'" + hueprep_bin + "' --threads=2", c.args);
    for (int ranks = 1; ranks <= 4; ++ranks) {
      if (brief && ranks != 1 && ranks != 3) continue;
      SCOPED_TRACE(std::to_string(ranks) + " ranks");
      const outputs many = run_program(mpi_setup, mpirun(ranks), c.args);
      if (std::string(c.what) == "no MAX_ERROR") {
        // The one process asks; the ranks of a job cannot.
        EXPECT_EQ(many.status, 2);
        EXPECT_EQ(many.out, "");
        EXPECT_EQ(many.err,
                  "hueprep-mpi: give the catalogues and MAX_ERROR on the command line: the ranks "
                  "of a job ask no questions\nTry 'hueprep --help' for more information.\n");
        continue;
      }
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.var_dat, one.var_dat);
      EXPECT_EQ(many.ids, one.ids);
      EXPECT_EQ(many.components, one.components);
      EXPECT_EQ(many.plot, one.plot);
      EXPECT_EQ(many.table, one.table);
      EXPECT_EQ(many.status, one.status);
      // A failure's lines, then the rank that met it when it is known.
      EXPECT_EQ(many.err.substr(0, one.err.size()), one.err);
      const std::string rank_line = many.err.substr(std::min(one.err.size(), many.err.size()));
      if (c.named_rank && ranks > 1) {
        EXPECT_EQ(rank_line, "hueprep-mpi: the failure was met on rank " +
                                 std::to_string(ranks - 1) + " of " + std::to_string(ranks) + "\n");
      } else if (one.status == 1 && (!rank_line.empty() || c.args.starts_with("-o /dev/full"))) {
        // var.dat on a full device, written in place by rank 0 alone: its
        // failure is told as rank 0's.
        EXPECT_EQ(rank_line,
                  "hueprep-mpi: the failure was met on rank 0 of " + std::to_string(ranks) + "\n");
      } else {
        EXPECT_EQ(rank_line, "");
      }
      // No temporary file left, whatever the run came to.
      for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
            << e.path().filename();
    }
  }
}

// A rank killed by a signal while another waits on a pipe: the job ends
// by the signal, and no rank leaves a temporary file behind, whichever
// was killed (the first, which made them, or another).
TEST_F(Mpi, AKilledRankLeavesNoTemporaryFile) {
  make_tables(200, 4);
  struct {
    const char* what;
    int rank;
    int signal;
  } cases[] = {
      {"rank 1 killed", 1, SIGKILL},
      {"rank 0 killed", 0, SIGKILL},
      {"rank 2 terminated", 2, SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir_ / "var.dat", "old\n");
    ASSERT_EQ(shell("cd '" + dir_.string() + "' && rm -f pipe && mkfifo pipe"), 0);
    // Rank 0 waits on the pipe, the others for rank 0's place; the default
    // delay of the kill after the end's TERM lets a rank remove its files.
    const std::string& setup = mpi_transports;
    const std::string job =
        command_in(dir_, setup, mpirun(3) + " --no-progress --ids=ids.txt pipe cat.txt 0.1",
                   "> /dev/null 2> '" + (root_ / "stderr").string() + "' & echo $!");
    const std::string pid_file = (root_ / "mpirun.pid").string();
    ASSERT_EQ(shell("(" + job + ") > '" + pid_file + "'"), 0);
    const std::string mpirun_pid = read_file(pid_file);
    // The ranks, by their rank in their environment, once every one has
    // started and rank 0 has made its temporary files.
    const std::string find_rank =
        "for p in $(pgrep -P " + mpirun_pid.substr(0, mpirun_pid.size() - 1) +
        "); do tr '\\0' '\\n' < /proc/$p/environ | grep -qx OMPI_COMM_WORLD_RANK=" +
        std::to_string(c.rank) + " && echo $p; done";
    std::string pid;
    for (int tries = 0; tries < 200 && pid.empty(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      int temporaries = 0;
      for (const auto& e : fs::directory_iterator(dir_))
        temporaries += e.path().filename().string().find(".tmp") != std::string::npos;
      if (temporaries < 2) continue;
      shell(find_rank + " > '" + (root_ / "rank.pid").string() + "'");
      pid = read_file(root_ / "rank.pid");
    }
    ASSERT_FALSE(pid.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the others at their wait
    ASSERT_EQ(::kill(std::stoi(pid), c.signal), 0);
    // The job ends by itself: mpirun ends every rank, rank 0 too, which
    // waits on the pipe.
    const pid_t job_pid = std::stoi(mpirun_pid);
    bool ended = false;
    for (int tries = 0; tries < 600 && !ended; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ended = ::kill(job_pid, 0) != 0;
    }
    EXPECT_TRUE(ended);
    // Whatever came of it, no rank waits on the pipe after this.
    const int unblock = ::open((dir_ / "pipe").c_str(), O_RDWR | O_NONBLOCK);
    if (unblock >= 0) ::close(unblock);
    EXPECT_EQ(read_file(dir_ / "var.dat"), "old\n");
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

// Rank 0's progress line counts the whole job: here the catalogue that
// rank 1 read while rank 0 still waits on its pipe.
TEST_F(Mpi, ProgressCountsTheWholeJob) {
  ASSERT_EQ(make_catalogue(3000, 2, dir_ / "a.txt"), 0);
  ASSERT_EQ(make_catalogue(3000, 3, dir_ / "b.txt"), 0);
  ASSERT_EQ(make_catalogue(200, 4, dir_ / "f.txt"), 0);
  // The pipe and a.txt are rank 0's (a pipe's part goes to rank 0, with
  // the parts before it), b.txt rank 1's; rank 0 reads on one thread, so
  // that its line is kept as its pipe gives rows.
  const std::string setup =
      mpi_setup + " mkfifo fifo; { head -n 100 f.txt; sleep 4; tail -n +101 f.txt; } > fifo &";
  const outputs job = run_program(setup, mpirun(2), "--progress --threads=1 fifo a.txt b.txt 0.1");
  EXPECT_EQ(job.status, 0);
  EXPECT_NE(job.out.find("# hueprep: Read    6200 records from 3 catalogues"), std::string::npos)
      << job.out;
  // Into a file, plain lines; the first, once the reading has lasted a
  // second, counts rank 1's catalogue as done, and its records.
  EXPECT_EQ(job.err.rfind("hueprep: ", 0), 0u) << job.err;
  EXPECT_NE(job.err.find(", 1/3 catalogues, "), std::string::npos) << job.err;
}

#else

TEST(Mpi, RanksGiveTheOneMachineRun) {
  GTEST_SKIP() << "hueprep-mpi is not built: MPI was not found (scripts/setup installs Open MPI)";
}

#endif

}  // namespace
}  // namespace run_mpi_test
