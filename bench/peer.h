// The peer renderer: Mesa's llvmpipe through OSMesa, drawing the polygons of
// frames into a 320x200 RGBA buffer with a 16-bit depth buffer.
//
// llvmpipe reads its thread count (LP_NUM_THREADS) once per process, when
// the first context is made, so each setting runs in a child process of its
// own, forked before the benchmarks start. The parent asks it for frames and
// reads back how long they took.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <quorvex/geometry/geoclass.h>

// The screen polygons frames hand to the filler, in drawing order, kept in
// flat arrays so that a run of a thousand frames stays small.
struct polygon_frames {
    struct polygon {
        uint32_t first;  // into corners
        uint16_t count;
        uint8_t colour;
    };
    std::vector<quorvex::pointtype<int16_t>> corners;
    std::vector<polygon> polygons;
    std::vector<size_t> frame_start{0};  // first polygon of each frame; one more at the end

    void add(const quorvex::pointtype<int16_t>* point, int count, uint8_t colour) {
        polygons.push_back({uint32_t(corners.size()), uint16_t(count), colour});
        corners.insert(corners.end(), point, point + count);
    }
    void end_frame() { frame_start.push_back(polygons.size()); }
    size_t frames() const { return frame_start.size() - 1; }
};

class llvmpipe_peer {
  public:
    // threads < 0: llvmpipe's default; 0: rasterises in the calling thread.
    llvmpipe_peer(const polygon_frames& frames, int threads);
    ~llvmpipe_peer();
    llvmpipe_peer(const llvmpipe_peer&) = delete;
    llvmpipe_peer& operator=(const llvmpipe_peer&) = delete;

    // Empty when the peer is running, otherwise why not.
    const std::string& error() const { return error_; }
    // GL_RENDERER of the peer's context, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& renderer() const { return renderer_; }
    // Draws `frames` frames (clear, all polygons, glFinish each), going
    // through the frames given in order and starting again after the last;
    // the wall time and the child's CPU time (all its threads) in seconds,
    // per frame on average.
    bool draw(int frames, double& wall, double& cpu);
    // The same, with the wall time of each frame in wall_each.
    bool draw(int frames, std::vector<double>& wall_each, double& cpu);

  private:
    int to_child_ = -1, from_child_ = -1, pid_ = -1;
    std::string error_, renderer_;
};
