/*
 * Cuts a font with a CFF table down to the wanted glyphs with HarfBuzz and hands the reduced table
 * to CidKeyedCff for the CID-keyed form. The order is fixed: load the face, collect the glyphs,
 * plan, execute, then translate each glyph index through the plan's map, since the subset numbers
 * its glyphs anew. The HarfBuzz objects created here are held by unique_ptr, so an early return
 * releases what was made so far.
 */
#include "platform/FontSubset.h"
#include <hb-subset.h>
#include <hb.h>
#include <memory>

QByteArray SubsetCffFont(const QString &fontFile, int faceIndex, const QList<CffCidGlyph> &cids, QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    using Blob = std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)>;
    using Face = std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)>;
    using Plan = std::unique_ptr<hb_subset_plan_t, decltype(&hb_subset_plan_destroy)>;
    Blob file(hb_blob_create_from_file_or_fail(fontFile.toLocal8Bit().constData()), &hb_blob_destroy);
    if (!file)
        return failed(QStringLiteral("the font file cannot be read"));
    Face face(hb_face_create(file.get(), unsigned(faceIndex)), &hb_face_destroy);
    {
        // A missing table comes back as an empty blob, not as null, so the length is what tells. A
        // font with only a CFF2 table has another tag and ends here too.
        Blob cff(hb_face_reference_table(face.get(), HB_TAG('C', 'F', 'F', ' ')), &hb_blob_destroy);
        if (hb_blob_get_length(cff.get()) == 0)
            return failed(QStringLiteral("the font has no CFF table"));
    }
    std::unique_ptr<hb_subset_input_t, decltype(&hb_subset_input_destroy)> input(hb_subset_input_create_or_fail(),
                                                                                &hb_subset_input_destroy);
    if (!input)
        return failed(QStringLiteral("out of memory"));
    // The set belongs to input and is not freed here. CIDs that share a glyph add it once.
    hb_set_t *keep = hb_subset_input_glyph_set(input.get());
    for (const CffCidGlyph &c : cids)
        hb_set_add(keep, c.glyph);
    // Only the outlines are wanted: no glyphs reached through layout
    // features, and the tables beside CFF are not worth the work.
    hb_set_clear(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG));
    hb_set_t *drop = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char *tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "VORG", "vhea", "vmtx", "kern", "COLR",
                            "CPAL", "SVG ", "name", "post", "DSIG"})
        hb_set_add(drop, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    Plan plan(hb_subset_plan_create_or_fail(face.get(), input.get()), &hb_subset_plan_destroy);
    if (!plan)
        return failed(QStringLiteral("the font cannot be subset"));
    Face subset(hb_subset_plan_execute_or_fail(plan.get()), &hb_face_destroy);
    if (!subset)
        return failed(QStringLiteral("the font cannot be subset"));
    // The glyphs are renumbered in the subset.
    const hb_map_t *renumbered = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    QList<CffCidGlyph> mapped;
    mapped.reserve(cids.size());
    for (const CffCidGlyph &c : cids) {
        // With only glyphs 0 and 300 kept, CID 5 on glyph 300 becomes CID 5 on glyph 1. A glyph
        // the plan did not keep has no entry in the map, and an index past 0xFFFF would not fit
        // the quint16 below.
        const hb_codepoint_t g = hb_map_get(renumbered, c.glyph);
        if (g == HB_MAP_VALUE_INVALID || g > 0xFFFF)
            return failed(QStringLiteral("the glyph %1 is not in the font").arg(c.glyph));
        mapped.append(CffCidGlyph{c.cid, quint16(g)});
    }
    Blob cff(hb_face_reference_table(subset.get(), HB_TAG('C', 'F', 'F', ' ')), &hb_blob_destroy);
    unsigned length = 0;
    const char *data = hb_blob_get_data(cff.get(), &length);
    QString why;
    // fromRawData does not copy: the bytes stay the blob's, so cff has to live until this call
    // returns.
    const QByteArray out = CidKeyedCff(QByteArray::fromRawData(data, qsizetype(length)), mapped, &why);
    if (out.isEmpty())
        return failed(QStringLiteral("the subset cannot be written as a CIDFont: %1").arg(why));
    return out;
}
