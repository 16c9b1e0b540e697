#pragma once

#include "brimfeed/DirectImport.h"
#include "platform/fileio/TextReader.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/// Rows of a delimited file as bytes, copied out of the reader's buffer so that another thread
/// can work on them while the next ones are read. A row's cells lie one after another, each
/// followed by a zero byte.
struct TRowChunk {
    struct Row {
        qint64 line;
        std::size_t firstCell;
        int cells;
        QString error;
    };
    std::string bytes;
    std::vector<std::size_t> offsets; // of each cell in `bytes`
    std::vector<qsizetype> sizes;
    std::vector<Row> rows;

    void clear();
    void add(const ty3::fileio::RawRow& ARaw);
    /// The row as the reader gave it, its cells in `bytes`.
    void rawRow(std::size_t AIndex, ty3::fileio::RawRow& AOut) const;
};

/// Reads a delimited file on a thread of its own, a chunk of rows at a time, and judges each row
/// there as the direct way of an import judges it, with a judging lane of its own: the import
/// takes the rows in the order of the file, judged, while the next ones are read. The reader is
/// not used elsewhere meanwhile, but for toReadRow().
class TJudgedRows {
public:
    /// `AConverter` and `AJudge` (from TDirectImport::judgeFor over it) are the thread's own.
    TJudgedRows(ty3::fileio::TextReader& AReader, std::unique_ptr<TImportConverter> AConverter,
                std::unique_ptr<TDirectImport> AJudge);
    ~TJudgedRows();
    TJudgedRows(const TJudgedRows&) = delete;
    TJudgedRows& operator=(const TJudgedRows&) = delete;

    /// The next row into `ARaw` (its bytes stay until the row after the next is taken), with
    /// what the judge read of it, nullptr when it refused it (refusal() then says why). False
    /// at the end of the file. Throws what reading the file threw, after the rows before it.
    bool next(ty3::fileio::RawRow& ARaw, const TDirectImport::Judged*& AJudged);
    QString refusal() const;
    /// As the reader's, when the row taken last was read.
    double progress() const;

private:
    struct Chunk {
        TRowChunk rows;
        std::vector<TDirectImport::Judged> judged;
        std::vector<char> accepted;
        std::vector<QString> refusals; // of the rows refused, in order
        std::vector<double> progress;
        bool last = false;
        std::exception_ptr failure;
    };
    void read();
    Chunk* filled();

    ty3::fileio::TextReader& m_reader;
    std::unique_ptr<TImportConverter> m_converter;
    std::unique_ptr<TDirectImport> m_judge;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk*> m_free;
    std::deque<Chunk*> m_full;
    bool m_stopping = false;
    std::thread m_thread;
    // The consumer's side.
    Chunk* m_current = nullptr;
    Chunk* m_previous = nullptr; // its rows' bytes are still in use
    std::size_t m_next = 0;      // row of m_current
    std::size_t m_refusals = 0;  // refusals of m_current taken
    QString m_refusal;
    double m_progress = 0;
};
