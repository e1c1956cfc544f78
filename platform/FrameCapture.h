#pragma once
// Reading the current GL framebuffer and writing frames as PNG files.

#include <cstdint>
#include <string>
#include <vector>

// The current framebuffer as RGBA rows, top row first.
std::vector<uint8_t> readFramebuffer(int width, int height);

// Writes RGBA rows (top row first) as an 8-bit RGBA PNG; creates missing folders.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// Reads a PNG into RGBA rows; false when the file is missing or not a PNG.
bool readPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);
