// The keyword-text reader under the field's two text formats (the material
// extensions beside a model and the field definitions): it holds one text,
// cuts it into tokens in place, skips "//" comment lines, lets a reader hand
// one token back and logs error lines naming the loader, the file and the
// line. The grammar of each format is its subclass's Parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CTextLoader {
 public:
  virtual ~CTextLoader() = default;

  // The finished error line to the program log, as text (never a format).
  virtual int PrintError(const char* line);
  virtual const char* Separators() const;
  virtual bool IsComment(const char* token) const;
  virtual bool IsKeyword(const char* token) const;
  virtual bool IsNumber(const char* token) const;
  virtual bool IsNumberOrDot(const char* token) const;
  // The grammar, from the first token (null for an empty text).
  virtual bool Parse(char* first) = 0;
  // Loads the file (loose file first, then the archives) and parses it; false
  // for a missing or empty file, which logs nothing of its own here.
  virtual bool LoadFile(const char* path);

  // Parses a text held by the caller; the source copy stays for line numbers.
  bool LoadMemory(const void* text, std::size_t size);
  // The next token (or the one handed back), comments skipped; null at the end.
  char* NextToken();
  char* SkipComments();
  // "<loader>: error: file(<path>): line(<n>): " and the printf-style message.
  int Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Starts at text, or goes on from the loader's position when text is null.
  char* TokenizeQuoted(char* text, const char* separators);

  const std::string& LoaderName() const { return m_LoaderName; }
  const std::string& FilePath() const { return m_FilePath; }
  void SetFilePath(std::string path) { m_FilePath = std::move(path); }
  // The line of the current token, 1-based; the last line at the end of text.
  int CurrentLine() const;

 protected:
  explicit CTextLoader(const char* loaderName) : m_LoaderName(loaderName) {}
  CTextLoader(const CTextLoader&) = default;
  CTextLoader& operator=(const CTextLoader&) = default;

  char* CurrentToken() const { return m_Token; }
  // The current token is read again by the next NextToken.
  void PushBack() { m_PushBack = 1; }

  // Argument readers of the subclass grammars. A required one that finds the
  // end of the text or a token of the wrong kind logs the message (UTF-8,
  // the offending token or "null" appended) and returns false.
  bool ReadName(std::string& out, const char* message);
  bool ReadInt(std::int32_t& out, const char* message);
  bool ReadReal(float& out, const char* message);
  // Optional trailing arguments: 1 read, 0 the list ended (at the end of the
  // text, or at a keyword, which is handed back), -1 an error (logged).
  int ReadOptionalInt(std::int32_t& out, const char* message);
  int ReadOptionalReal(float& out, const char* message);
  // Logs the message with the current token (or "null") and returns false.
  bool Fail(const char* message);

 private:
  bool IsFiniteReal(const char* token, float& out) const;

  std::string m_LoaderName;
  std::string m_FilePath = "*";
  std::vector<char> m_Source;  // the text and two zero bytes, never cut
  char* m_Work = nullptr;      // the working copy, only while LoadMemory runs
  char* m_Token = nullptr;
  // Each loader keeps its own tokenizer position, so two loaders never share
  // (or clobber) one.
  char* m_Position = nullptr;
  std::int32_t m_PushBack = 0;
};
