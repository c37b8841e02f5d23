#pragma once

// `--date-order[=N]`: the numbering order by date taken. Prints
//   date_order_ratio: reading the dates of N (10,000) JPEGs with camera-sized EXIF headers,
//     in the page cache, against a bare loop that opens each file and reads its first 64 KB;
//   date_order_gap_ms: the longest turn of the event loop while the real window lists
//     10 × N (100,000) photos in date order.
bool isDateOrderBench(int argc, char* argv[]);
int dateOrderBench(int argc, char* argv[]);
