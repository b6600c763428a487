// The peer renderer: Mesa's llvmpipe through OSMesa, drawing the polygons of
// one frame into a 320x200 RGBA buffer with a 16-bit depth buffer.
//
// llvmpipe reads its thread count (LP_NUM_THREADS) once per process, when
// the first context is made, so each setting runs in a child process of its
// own, forked before the benchmarks start. The parent asks it for frames and
// reads back how long they took.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "geometry/geoclass.h"

// One screen polygon as the frame hands it to the filler.
struct frame_polygon {
    std::vector<pointtype<int16_t>> corners;
    uint8_t colour;
};

class llvmpipe_peer {
  public:
    // threads < 0: llvmpipe's default; 0: rasterises in the calling thread.
    llvmpipe_peer(const std::vector<frame_polygon>& polygons, int threads);
    ~llvmpipe_peer();
    llvmpipe_peer(const llvmpipe_peer&) = delete;
    llvmpipe_peer& operator=(const llvmpipe_peer&) = delete;

    // Empty when the peer is running, otherwise why not.
    const std::string& error() const { return error_; }
    // GL_RENDERER of the peer's context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& renderer() const { return renderer_; }
    // Draws `frames` frames (clear, all polygons, glFinish each); the wall
    // time and the child's CPU time (all its threads) in seconds, per frame.
    bool draw(int frames, double& wall, double& cpu);

  private:
    int to_child_ = -1, from_child_ = -1, pid_ = -1;
    std::string error_, renderer_;
};
