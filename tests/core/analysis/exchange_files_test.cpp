// Files for other tools: GeoJSON in QuPath's form and napari's points, and GeoJSON read back as
// target centres; the JSON reader under them.
#include "core/analysis/exchange_files.h"
#include "core/analysis/batch_csv.h"
#include "core/base/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace tintara;

namespace {

TargetRow target(int id, double x, double y, std::vector<int> types)
{
    TargetRow r;
    r.id = id;
    r.x = x;
    r.y = y;
    r.R = 200;
    r.G = 10;
    r.B = 20;
    r.H = 5.5;
    r.S = 0.9;
    r.L = 0.41;
    r.types = std::move(types);
    return r;
}

JsonValue at(const JsonValue& v, const std::string& name)
{
    const std::optional<JsonValue> m = v.member(name);
    EXPECT_TRUE(m.has_value()) << name;
    return m.value_or(JsonValue{});
}

// What QuPath needs of a feature it imports as a detection.
void expectQuPathDetection(const JsonValue& f)
{
    ASSERT_EQ(f.kind(), JsonValue::Object);
    EXPECT_EQ(at(f, "type").text(), "Feature");
    const JsonValue g = at(f, "geometry");
    ASSERT_EQ(g.kind(), JsonValue::Object);
    const std::string type = at(g, "type").text();
    EXPECT_TRUE(type == "Point" || type == "Polygon") << type;
    const JsonValue c = at(g, "coordinates");
    ASSERT_EQ(c.kind(), JsonValue::Array);
    if (type == "Point") {
        ASSERT_EQ(c.items().size(), 2u);
        for (const JsonValue& n : c.items())
            EXPECT_EQ(n.kind(), JsonValue::Number);
    } else {
        ASSERT_EQ(c.items().size(), 1u);
        const JsonValue ring = c.items()[0];
        ASSERT_GE(ring.items().size(), 4u);
        EXPECT_EQ(ring.items().front().items()[0].number(), ring.items().back().items()[0].number()); // closed
        EXPECT_EQ(ring.items().front().items()[1].number(), ring.items().back().items()[1].number());
    }
    const JsonValue p = at(f, "properties");
    EXPECT_EQ(at(p, "objectType").text(), "detection");
    const JsonValue cls = at(p, "classification");
    EXPECT_EQ(at(cls, "name").kind(), JsonValue::String);
    const JsonValue colour = at(cls, "color");
    ASSERT_EQ(colour.items().size(), 3u);
    for (const JsonValue& n : colour.items()) {
        EXPECT_EQ(n.kind(), JsonValue::Number);
        EXPECT_TRUE(n.number() >= 0 && n.number() <= 255 && n.number() == std::floor(n.number()));
    }
    const JsonValue m = at(p, "measurements");
    ASSERT_EQ(m.kind(), JsonValue::Object);
    for (const auto& [name, value] : m.members())
        EXPECT_EQ(value.kind(), JsonValue::Number) << name; // QuPath's measurements are numbers
}

} // namespace

TEST(ExchangeFiles, GeoJsonHasQuPathsFormAndReadsBackAsTheSameTargets)
{
    TypeLooks looks;
    looks.names[0] = "Positive \"DAB\"";
    looks.colours[1] = rgbColor(1, 2, 3);
    std::vector<TargetRow> rows = {target(1, 10, 20, {1}), target(2, 196.625, 1.21875, {2, 3}),
                                   target(3, 0, 0, {7})};
    rows[0].extra = {"0.1234", "3", "text"};
    const std::string text = TargetsGeoJson(rows, {"dab_od", "tier", "note"}, 12, looks, nullptr);
    JsonValue root;
    std::string error;
    ASSERT_TRUE(ParseJson(text, root, error)) << error;
    EXPECT_EQ(at(root, "type").text(), "FeatureCollection");
    const JsonValue features = at(root, "features");
    ASSERT_EQ(features.items().size(), 3u);
    for (const JsonValue& f : features.items())
        expectQuPathDetection(f);
    const JsonValue first = features.items()[0];
    EXPECT_EQ(at(at(at(first, "properties"), "classification"), "name").text(), "Positive \"DAB\"");
    EXPECT_EQ(at(at(first, "geometry"), "coordinates").items()[0].number(), 10.5); // pixel centre, QuPath's way
    const JsonValue m = at(at(first, "properties"), "measurements");
    EXPECT_EQ(at(m, "dab_od").number(), 0.1234);
    EXPECT_EQ(at(m, "tier").number(), 3);
    EXPECT_FALSE(m.member("note").has_value()); // not a number
    const JsonValue second = at(at(features.items()[1], "properties"), "classification");
    EXPECT_EQ(at(second, "name").text(), "Type 2");
    EXPECT_EQ(at(second, "color").items()[2].number(), 3);
    EXPECT_EQ(at(at(at(features.items()[2], "properties"), "classification"), "name").text(), "Unclassified");

    std::vector<TargetCentre> centres;
    ASSERT_TRUE(ParseTargetCentres(text, centres, error)) << error;
    ASSERT_EQ(centres.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(centres[k].x, rows[k].x) << k;
        EXPECT_EQ(centres[k].y, rows[k].y) << k;
    }
}

TEST(ExchangeFiles, NucleiGiveTheirOutlinesAndAreNotReadAsTargets)
{
    // Two nuclei: a 3x2 block and an L of three pixels.
    NucleiMeasurement m;
    m.ok = true;
    m.matrix.names = {"Hematoxylin", "DAB", "Residual"};
    m.labels.width = 6;
    m.labels.height = 4;
    m.labels.count = 2;
    m.labels.labels = {0, 0, 0, 0, 0, 0,  //
                       0, 1, 1, 1, 0, 2,  //
                       0, 1, 1, 1, 0, 2,  //
                       0, 0, 0, 0, 2, 2};
    m.nuclei.resize(2);
    m.nuclei[0].x = 2;
    m.nuclei[0].y = 1.5;
    m.nuclei[0].area = 6;
    m.nuclei[1].area = 4;
    m.tiers = {0, 3};
    const auto outlines = NucleusOutlines(m.labels);
    ASSERT_EQ(outlines.size(), 2u);
    using C = std::pair<int, int>;
    EXPECT_EQ(outlines[0], (std::vector<C>{{1, 1}, {4, 1}, {4, 3}, {1, 3}, {1, 1}}));
    EXPECT_EQ(outlines[1], (std::vector<C>{{5, 1}, {6, 1}, {6, 4}, {4, 4}, {4, 3}, {5, 3}, {5, 1}}));

    const std::string text = TargetsGeoJson({target(1, 3, 3, {1})}, {}, 10, TypeLooks{}, &m);
    JsonValue root;
    std::string error;
    ASSERT_TRUE(ParseJson(text, root, error)) << error;
    const JsonValue features = at(root, "features");
    ASSERT_EQ(features.items().size(), 3u);
    for (const JsonValue& f : features.items())
        expectQuPathDetection(f);
    EXPECT_EQ(at(at(features.items()[1], "geometry"), "type").text(), "Polygon");
    EXPECT_EQ(at(at(at(features.items()[2], "properties"), "classification"), "name").text(), "3+");
    EXPECT_EQ(at(at(at(features.items()[1], "properties"), "measurements"), "area_px").number(), 6);

    // Read back as targets: the target only.
    std::vector<TargetCentre> centres;
    ASSERT_TRUE(ParseTargetCentres(text, centres, error)) << error;
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(centres[0].x, 3);

    // Without labels (a slide's nuclei) the nuclei are points at their centres.
    m.labels = NucleusLabels{};
    const std::string points = TargetsGeoJson({}, {}, 10, TypeLooks{}, &m);
    ASSERT_TRUE(ParseJson(points, root, error)) << error;
    EXPECT_EQ(at(at(at(root, "features").items()[0], "geometry"), "type").text(), "Point");
}

TEST(ExchangeFiles, GeoJsonOfOtherToolsGivesPointsAndCentroids)
{
    const std::string text = R"([
      {"type":"Feature","geometry":{"type":"Point","coordinates":[10.5,20.5]},"properties":{}},
      {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[4,0],[4,2],[0,2],[0,0]]]}},
      {"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[1,0],[1,1],[0,0]]],
                                                                       [[[10,10],[20,10],[20,20],[10,20],[10,10]]]]}}
    ])";
    std::vector<TargetCentre> centres;
    std::string error;
    ASSERT_TRUE(ParseTargetCentres(text, centres, error)) << error;
    ASSERT_EQ(centres.size(), 3u);
    EXPECT_EQ(centres[0].x, 10);
    EXPECT_EQ(centres[0].y, 20);
    EXPECT_DOUBLE_EQ(centres[1].x, 1.5);
    EXPECT_DOUBLE_EQ(centres[1].y, 0.5);
    EXPECT_DOUBLE_EQ(centres[2].x, 14.5);
    EXPECT_EQ(centres[2].line, 3);

    const struct {
        const char* text;
        const char* says;
    } bad[] = {
        {R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}}]})",
         "feature 1 of the GeoJSON: a geometry of type LineString"},
        {R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":null}]})", "has no geometry"},
        {R"({"type":"FeatureCollection","features":[)", "cannot be read"},
        {R"({"type":"Point","coordinates":["1","2"]})", "not numbers"},
        {R"({"type":"FeatureCollection"})", "no list of features"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(ParseTargetCentres(b.text, centres, error));
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

TEST(ExchangeFiles, NapariPointsGiveRowThenColumn)
{
    EXPECT_EQ(NapariPointsCsv({target(1, 10, 20, {1}), target(2, 196.625, 1.5, {2})}),
              "index,axis-0,axis-1\n0,20,10\n1,1.5,196.625\n");
}

TEST(JsonValue, ReadsWhatJsonWritesAndRefusesTheRest)
{
    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(R"( {"a":[1,-2.5e1,true,false,null],"b":"\u00b5m \"q\" \ud83d\ude00","c":{}} )", v, error))
        << error;
    EXPECT_EQ(at(v, "a").items()[1].number(), -25);
    EXPECT_EQ(at(v, "a").items()[4].kind(), JsonValue::Null);
    EXPECT_EQ(at(v, "b").text(), "\xC2\xB5m \"q\" \xF0\x9F\x98\x80");
    EXPECT_EQ(JsonString("a\"b\\\n\x01"), "\"a\\\"b\\\\\\n\\u0001\"");
    for (const char* text : {"", "[1,]", "{\"a\" 1}", "[1 2]", "\"open", "[.5]", "[+1]", "[1e999]", "[nan]", "{} x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseJson(text, v, error));
        EXPECT_FALSE(error.empty());
    }
    // Nesting deeper than the limit is refused rather than taking the stack.
    const std::string deep(100000, '[');
    EXPECT_FALSE(ParseJson(deep, v, error));
    EXPECT_NE(error.find("nesting"), std::string::npos) << error;
}
