// Loads a Lottie file with rlottie (the player the app uses), prints its
// frame count, rate and size, and renders chosen frames to PNG so a person
// can look at them. Exits non-zero if the file does not load or a rendered
// frame is completely empty, which is how a broken shape usually shows up.
//
// Build (outside the source tree):
//   g++ -std=c++20 -fPIC assets/tools/lottie_check.cpp -o /tmp/lottie_check
//       $(pkg-config --cflags --libs rlottie Qt6Gui)     (one line)
// Run:
//   /tmp/lottie_check assets/animations/winner.json /tmp/frame 0 30 59
//   -> /tmp/frame-0.png /tmp/frame-30.png /tmp/frame-59.png

#include <rlottie.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE.json OUT_PREFIX FRAME...\n", argv[0]);
        return 2;
    }
    auto anim = rlottie::Animation::loadFromFile(argv[1], false);
    if (!anim) {
        std::fprintf(stderr, "%s: rlottie could not load it\n", argv[1]);
        return 1;
    }
    size_t w = 0, h = 0;
    anim->size(w, h);
    std::printf("frames=%zu fps=%.2f duration=%.2fs size=%zux%zu\n", anim->totalFrame(), anim->frameRate(), anim->duration(), w, h);
    if (w == 0 || h == 0 || anim->totalFrame() == 0) {
        return 1;
    }

    int status = 0;
    std::vector<uint32_t> buffer(w * h);
    for (int i = 3; i < argc; ++i) {
        const size_t frame = std::strtoul(argv[i], nullptr, 10);
        std::fill(buffer.begin(), buffer.end(), 0u);
        anim->renderSync(frame, rlottie::Surface(buffer.data(), w, h, w * 4));

        size_t covered = 0;
        for (uint32_t px : buffer) {
            covered += (px >> 24) != 0;
        }
        const double pct = 100.0 * double(covered) / double(buffer.size());
        // rlottie writes premultiplied ARGB32, the same layout as QImage's.
        QImage img(reinterpret_cast<const uchar *>(buffer.data()), int(w), int(h), int(w * 4), QImage::Format_ARGB32_Premultiplied);
        const std::string out = std::string(argv[2]) + "-" + std::to_string(frame) + ".png";
        const bool saved = img.save(QString::fromStdString(out));
        std::printf("frame %zu: %.1f%% of pixels drawn -> %s%s\n", frame, pct, out.c_str(), saved ? "" : " (save failed)");
        if (!saved || (frame > 0 && covered == 0)) {
            status = 1;
        }
    }
    return status;
}
