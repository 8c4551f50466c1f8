/*
 * Builds minimal word-processor files as zip archives and reads single entries back. WriteDocx and
 * WriteOdt wrap the caller's paragraph markup in a document body and hand a list of named parts to
 * WriteZip, which adds them in list order. ReadZipEntry and ZipEntryNames open a finished archive
 * read-only, so a test can compare a saved copy with what was written. The markup is inserted
 * unescaped, so it must be well-formed and use the prefixes that the wrapper declares.
 */
#pragma once
// Small .docx and .odt documents written in the test itself, and a reader of
// the text parts of a saved copy.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include <zip.h>

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// Returns void because the ASSERT macros leave the function with a plain return. An existing file
// at the path is replaced.
inline void WriteZip(const QString& path, const ZipEntries& entries)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr) << error;
    for (const auto& [name, data] : entries) {
        // The zero tells libzip not to free the buffer. It is not copied either and is only read
        // when the archive is closed, so the entries must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        // OpenDocument wants this entry stored uncompressed, so that the type can be read from the
        // raw file. Other entries keep the default compression.
        if (name == QLatin1String("mimetype"))
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The archive is written to disk only here, so a problem with the data or the path can still
    // show up at this point.
    ASSERT_EQ(zip_close(z), 0);
}

// An empty result can mean an archive that did not open, a missing entry or an entry with no
// content.
inline QByteArray ReadZipEntry(const QString& path, const QString& name)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(z, name.toUtf8().constData(), 0)) {
        char buf[4096];
        zip_int64_t n;
        // Reads up to 4096 bytes at a time until zero, the end, or a negative value, an error.
        // What was read before an error is kept.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    // Closes without writing anything back, which is all a read-only archive needs.
    zip_discard(z);
    return out;
}

// Names come in archive order, and the list is empty when the archive cannot be opened.
inline QStringList ZipEntryNames(const QString& path)
{
    int error = 0;
    QStringList names;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    zip_discard(z);
    return names;
}

// A WordprocessingML body from paragraph markup (w:p elements).
inline QByteArray DocxBody(const QString& paragraphs)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>") +
            paragraphs + QStringLiteral("<w:sectPr/></w:body></w:document>"))
        .toUtf8();
}

inline void WriteDocx(const QString& path, const QString& paragraphs, const QString& header = QString())
{
    // The picture part holds bytes that are not XML. Its length is given outright: 17 bytes are
    // spelled out and the 18th is the literal's closing zero.
    ZipEntries entries{
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {QStringLiteral("word/document.xml"), DocxBody(paragraphs)},
        {QStringLiteral("word/media/image1.png"), QByteArray("\x89PNG\r\n\x1a\n#NotText#", 18)},
    };
    // The header part exists only when markup for it was passed, so a test can have a document
    // with or without one.
    if (!header.isEmpty())
        entries.push_back({QStringLiteral("word/header1.xml"),
                           (QStringLiteral("<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                                           "main\">") + header + QStringLiteral("</w:hdr>")).toUtf8()});
    WriteZip(path, entries);
}

inline QByteArray OdtContent(const QString& paragraphs)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\"><office:body>"
                           "<office:text>") +
            paragraphs + QStringLiteral("</office:text></office:body></office:document-content>"))
        .toUtf8();
}

inline void WriteOdt(const QString& path, const QString& paragraphs)
{
    // The type entry is first in the list, and so in the archive, where OpenDocument readers look
    // for it.
    WriteZip(path, {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text"},
                    {QStringLiteral("content.xml"), OdtContent(paragraphs)},
                    {QStringLiteral("META-INF/manifest.xml"),
                     "<?xml version=\"1.0\"?><manifest:manifest "
                     "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>"}});
}
