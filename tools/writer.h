// Writing a course: the text database, the key index, the two content files and
// the prologue file, from a parsed course source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/source.h"

// Appends the blocks of one text to a database image (which starts with the
// 17-byte header) and returns the number of its header block. Characters and
// control sequences never cross a block end: the rest of a block is filled with
// 01h; the text ends with 02h, or with the chain when the last block is full.
int32_t appendTextBlocks(std::vector<uint8_t>& image, const std::string& stream, int16_t textValue,
                         uint8_t scrambleOffset);

// The 17-byte header with the settings and the scramble offset.
std::vector<uint8_t> textDatabaseHeader(const CourseSource& course);

// The texts in the order of the key index (keys as unsigned 32-bit numbers, the
// byte order of packKey32), which is the order the database stores them in.
std::vector<const SourceText*> textsInIndexOrder(const CourseSource& course);

// The bytes of the course files.
struct CourseImages {
    std::vector<uint8_t> db, idx, mai, apd;
    bool hasPrologue = false;
    std::vector<uint8_t> prologue;  // CONSTTN.DAT, when hasPrologue
};

// Makes the course files in memory, the key index and the content files through
// the store's own modules. False with a message when the texts need more blocks
// than a database can address.
bool buildCourseImages(const CourseSource& course, CourseImages& images, std::string& error);

// Writes OUT/k38text.dat, k38text.idx, k38cntnt.mai, k38cntnt.apd and, when the
// source has a prologue, CONSTTN.DAT (Shift-JIS, CR LF). The same source always
// gives the same bytes. False with a message when a file cannot be written.
bool writeCourse(const CourseSource& course, const std::string& outDir, std::string& error);
// The same with the images buildCourseImages made of the course.
bool writeCourse(const CourseSource& course, const CourseImages& images, const std::string& outDir, std::string& error);
