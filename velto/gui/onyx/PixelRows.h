#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velto::onyx::pixels
{
/** RGB pixels into ARGB ones with full alpha, as the renderer draws an opaque image. */
void rgbToArgb (const juce::uint8* rgb, juce::uint8* argb, int count);

/** Premultiplied ARGB pixels over premultiplied ARGB ones, in place, as the renderer blends them. */
void blendOverArgb (const juce::uint8* argb, juce::uint8* dest, int count);

/** Premultiplied ARGB pixels over RGB ones, into RGB, as the renderer blends them. */
void blendOverRgb (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count);

/** The same blend into ARGB pixels with full alpha: the opaque result as a window holds it. */
void blendOverRgbToArgb (const juce::uint8* rgb, const juce::uint8* argb, juce::uint8* result, int count);
} // namespace velto::onyx::pixels
