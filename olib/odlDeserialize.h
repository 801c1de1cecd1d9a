// Whole documents of the data folder: loaded through the path table ("data\%s"
// with ".dat"), loose file first, and parsed into a tree that keeps the file
// block its raw values point into.
#pragma once

#include <exception>

#include "olib/odlBlock.h"
#include "olib/odlNode.h"

struct odlDocumentRef {
  const char* name;      // without folder and, as a rule, without extension
  bool lowerCaseKeys;    // passed to odlParse
  bool required;         // failures throw
};

struct odlDocument {
  odlBlock block;  // declared first: the root's raw values point into it
  odlNode root;
  std::size_t size = 0;
};

// A required document that is missing or empty throws "can't load. <name>",
// one that does not parse throws "can't deserialize. <name>" (both
// std::runtime_error). Otherwise a missing or damaged document gives an empty
// root.
odlDocument odlDeserialize(const odlDocumentRef& ref);

// Throws a new std::runtime_error "<number>:<message of the caught one>", so
// a reader of many elements can name the one that failed.
[[noreturn]] void odlRethrowIndexed(unsigned number, const std::exception& caught);

// The loader's error line on the log stream: deserialize. <message> "<name>".
void odlReportDeserializeError(const char* name, const std::exception& caught);
void odlReportDeserializeError(const char* name, const char* message);
