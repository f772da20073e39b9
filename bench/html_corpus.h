/*
 * Keeps a set of HTML pages in memory for the whole process and hands each caller the same
 * constant object. The first call to Corpus fills it from disk or, if that gives no page, with the
 * output of GeneratePage, then adds up the sizes. That first call does all the loading, so a
 * benchmark that wants to time parsing alone has to make it before its timed loop.
 */
#pragma once
// The pages the HTML benchmarks parse: every *.html and *.htm below the folder named by
// TOLLAVEN_HTML_CORPUS (bench/tag_parser_corpus.sh installs a Debian documentation package for
// it), or, without one, generated pages shaped like documentation.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace tollaven::bench {

// Pages shaped like generated documentation: navigation, nested tables, lists without end tags,
// comments, scripts, entities.
inline std::string GeneratePage(std::mt19937& random, size_t size) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Page</title>\n"
                       "<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\">\n"
                       "<script>if (a < b) { go(); }</script></head>\n<body>\n";
    // The size is a lower bound: the fragment that crosses it is kept whole and the closing tags
    // follow.
    while (page.size() < size) {
        switch (random() % 6) {
        case 0:
            page += "<p>Some running text with <b>bold</b>, <i>italic</i> and a "
                    "<a href=\"section" +
                    std::to_string(random() % 1000) +
                    ".html#anchor\" class=\"reference internal\">link</a> &amp; more.\n";
            break;
        case 1:
            page += "<table class=\"docutils\"><tr><td>cell</td><td>value &lt; 3</td></tr>"
                    "<tr><td>next<td>row</table>\n";
            break;
        case 2:
            page += "<ul><li>first item<li>second <code>code()</code><li>third</ul>\n";
            break;
        case 3:
            page += "<!-- navigation --><div class=\"related\" role=\"navigation\">"
                    "<a href=\"../index.html\" title=\"Index\" accesskey=\"I\">index</a></div>\n";
            break;
        case 4:
            page += "<pre>for (i = 0; i &lt; n; i++)\n    total += v[i];\n</pre>\n";
            break;
        default:
            // The two escaped bytes are the pilcrow sign in UTF-8, matching the charset the page
            // declares.
            page += "<img src=\"img/figure.png\" alt=\"Figure\"><br/>\n<h2 id=\"h\">Heading"
                    "<a class=\"headerlink\" href=\"#h\">\xC2\xB6</a></h2>\n";
            break;
        }
    }
    page += "</body></html>\n";
    return page;
}

struct CCorpus {
    std::vector<std::string> pages;
    size_t bytes = 0;
    std::string source;
};

inline const CCorpus& Corpus() {
    static const CCorpus corpus = [] {
        CCorpus loaded;
        const char* folder = std::getenv("TOLLAVEN_HTML_CORPUS");
        if (folder != nullptr && std::filesystem::is_directory(folder)) {
            std::vector<std::filesystem::path> paths;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                std::string extension = entry.path().extension().string();
                // The comparison is case-sensitive, so a file ending in .HTML is left out, as is a
                // folder whose name ends in .html.
                if (entry.is_regular_file() && (extension == ".html" || extension == ".htm"))
                    paths.push_back(entry.path());
            }
            // Directory iteration has no specified order; sorting gives the same page order on
            // each run.
            std::sort(paths.begin(), paths.end());
            for (const auto& path : paths) {
                std::ifstream in(path, std::ios::binary);
                loaded.pages.emplace_back(std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>());
            }
            loaded.source = folder;
        }
        // Reached with no usable folder and also with a folder that holds no matching file; in the
        // second case the source name set above is replaced.
        if (loaded.pages.empty()) {
            // One generator with a fixed seed serves all 200 pages, so they differ from each other
            // but repeat from run to run. The requested sizes go from 20,000 to 199,999 bytes.
            std::mt19937 random(11);
            for (int i = 0; i < 200; ++i)
                loaded.pages.push_back(GeneratePage(random, 20000 + random() % 180000));
            loaded.source = "generated pages";
        }
        for (const std::string& page : loaded.pages)
            loaded.bytes += page.size();
        return loaded;
    }();
    return corpus;
}

} // namespace tollaven::bench
