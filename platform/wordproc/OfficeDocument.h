#pragma once
// A .docx or .odt document held in memory: the file is read once when opened
// and never written; changes go only into copies saved elsewhere.
#include "platform/wordproc/OfficeXml.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class OfficeDocument {
public:
    // Raises AppError 5174 for a missing file, 5792 for one that is not a
    // word-processor document of either kind.
    static std::unique_ptr<OfficeDocument> Load(const QString& path);

    OfficeFormat format() const { return m_format; }
    const QString& path() const { return m_path; }
    // Replaces in the body, headers, footers and notes; returns the count.
    int replaceAll(const WordFind& find);
    int count(const WordFind& find) const;
    // The paragraphs of every text part, in part order.
    QStringList paragraphs() const;
    // Writes the document with its changes to target (created or replaced,
    // readable by the user alone).
    void saveCopyAs(const QString& target) const;

private:
    struct Part {
        QString name;
        QString xml;
        bool changed = false;
    };
    OfficeDocument() = default;
    QString m_path;
    QByteArray m_original;
    OfficeFormat m_format = OfficeFormat::Docx;
    std::vector<Part> m_parts;
};
