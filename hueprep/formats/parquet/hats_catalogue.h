#pragma once
// HATS catalogues: a directory of Parquet files partitioned on the sky by
// HEALPix, dataset/Norder=K/Dir=D/Npix=P.parquet, beside its `properties`
// (and partition_info.csv, _metadata). It is one catalogue, its partitions
// read in (Norder, Npix) order. A collection directory
// (collection.properties) names its primary catalogue, which alone is read:
// margin caches and indexes beside it hold objects of the primary
// catalogue again, and are never read.
#include <cstdint>
#include <string>
#include <vector>

namespace hueprep::parquet {

// A partition: its Parquet file and that file's size.
struct hats_partition {
  std::string path;
  std::uint64_t size = 0;
};

// Whether the directory `path` is a HATS catalogue (a `properties` file and
// a `dataset` directory) or a collection of them (collection.properties).
bool is_hats_directory(const std::string& path);

// The partitions of the HATS catalogue or collection at `path`, in
// (Norder, Npix) order (a partition stored as a directory of files: those,
// in name order). False, with the reason in `why`, when there are none or
// they cannot be listed.
bool hats_partitions(const std::string& path, std::vector<hats_partition>& partitions,
                     std::string& why);

}  // namespace hueprep::parquet
