#pragma once
// The frame format of the video texture: how a converted picture of the media
// decoder is handed to OpenGL. A plain value, copied by whoever uses it.

#include <GL/gl.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct GLPixelFormat {
    int internalFormat = GL_RGB;     // OpenGL internal format of the texture
    int format = GL_RGB;             // OpenGL format of the uploaded rows
    int type = GL_UNSIGNED_BYTE;     // OpenGL type of the uploaded rows
    int pixelFormat = AV_PIX_FMT_RGB24;  // the decoder's output pixel format

    // 32-bit RGBA, which OpenGL copies as it is; 24-bit RGB is widened to
    // 32 bits on every upload.
    static constexpr GLPixelFormat Rgba() { return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, AV_PIX_FMT_RGBA}; }
};
