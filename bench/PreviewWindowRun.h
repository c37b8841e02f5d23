#pragma once

// The preview window at 100,000 and 1,000,000 entries (varnex_bench --preview-window, or
// --preview-window=N,M for other sizes; a folder argument as for the main benchmark): how
// soon its table is current after the last key typed into the common name, the longest
// stall meanwhile, and the process's peak beside a listing's alone; then the same for the
// renumbering's preview.
bool isPreviewWindowBench(int argc, char* argv[]);
int previewWindowBench(int argc, char* argv[]);
bool isPreviewWindowChild(int argc, char* argv[]);
int previewWindowChildMain(int argc, char* argv[]);
