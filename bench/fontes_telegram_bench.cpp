// extrair_posts on preview pages of 20 posts (what t.me/s/NAME serves) and of 200 posts.
// Reports pages per second and the process's peak resident memory.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>

#include <string>

#include "zelvo/fontes/telegram.hpp"

namespace {

// One post shaped like the real preview markup: author, emoji, formatted text with line breaks,
// two links, a link preview, the footer with views and time.
std::string post(int n) {
  // Positional fields let one argument fill many places: {0} is the post number in the id, title,
  // coupon and links, and {1:02} is the minute, padded to two digits and used twice. For n =
  // 100007 the minute is 100007 % 60 = 47, so the time reads 10:47. A literal brace added to this
  // markup must be doubled, or fmt takes it for a field. The html delimiter is needed because the
  // markup itself contains a parenthesis followed by a quote, which would end a plain raw string.
  return fmt::format(
      R"html(<div class="tgme_widget_message_wrap js-widget_message_wrap"><div class="tgme_widget_message text_not_supported_wrap js-widget_message" data-post="ofertas_tech/{0}" data-view="eyJjIjotMTAwMTIzNDU2Nzg5LCJwIjo{0}">
<div class="tgme_widget_message_user"><a href="https://t.me/ofertas_tech"><i class="tgme_widget_message_user_photo bgcolor3" style="background-color:#1b1b1b" data-content="O"><img src="https://cdn4.telesco.pe/file/AbCdEfGhIjKlMnOpQrStUvWxYz0123456789.jpg"></i></a></div>
<div class="tgme_widget_message_bubble"><i class="tgme_widget_message_bubble_tail"><svg class="bubble_icon" width="9px" height="20px" viewBox="0 0 9 20"><g fill="none"><path class="background" fill="#ffffff" d="M6,17.5 L6,1.5 C6,0.671572875 6.67157288,0 7.5,0 L9,0 L9,20 L7.5,20 C4.94158745,20 2.54040248,19.4145283 0.393017505,18.3792389 C0.178011426,18.2755746 0.0521458216,18.0451464 0.0740001648,17.8038917 C0.0965127826,17.5553699 0.323140413,17.3749306 0.569918315,17.3904297 C2.42329553,17.5068302 4.22683219,17.5134181 6,17.5 Z"></path><path class="border_1x" fill="#d7e3ec" d="M9,1 L7.5,1 C7.22385763,1 7,1.22385763 7,1.5 L7,17.5 C7,18.0522847 6.55228475,18.5 6,18.5 C4.18906215,18.5134181 2.37116802,18.5068302 0.506944738,18.3905317 C1.8453598,19.0355891 3.26873851,19.4931584 4.74473286,19.7344961 C5.71651823,19.9112598 6.70473963,20 7.5,20 L9,20 L9,1 Z"></path><path class="border_2x" d="M9,1 L7.5,1 C7.22385763,1 7,1.22385763 7,1.5 L7,17.5 C7,18.0522847 6.55228475,18.5 6,18.5 C4.18906215,18.5134181 2.37116802,18.5068302 0.506944738,18.3905317 C2.40519958,19.3226617 4.4847146,19.9002538 6.71042943,20 C6.96769516,20.0104958 7.23154542,20.0140627 7.5,20 L9,20 L9,1 Z"></path></g></svg></i>
<div class="tgme_widget_message_author accent_color"><a class="tgme_widget_message_owner_name" href="https://t.me/ofertas_tech"><span dir="auto">Ofertas Tech</span></a></div>
<div class="tgme_widget_message_text js-message_text" dir="auto"><i class="emoji" style="background-image:url('//telegram.org/img/emoji/40/F09F94A5.png')"><b>🔥</b></i> <b>Smart TV Samsung 50" Crystal UHD 4K {0}</b><br/><br/>De <s>R$ 2.999,00</s><br/>💰 Por <b>R$ 1.899,00</b> à vista no Pix<br/>💳 ou R$ 2.049 em 10x sem juros<br/><br/>🎟️ Cupom: <code>TECH{0}</code><br/><br/>🛒 <a href="https://amzn.to/3Ab{0}" target="_blank" rel="noopener" onclick="return confirm('Open this link?\n\n'+this.href);">https://amzn.to/3Ab{0}</a><br/><br/>📢 Grupo de ofertas: <a href="https://chat.whatsapp.com/AbCdEf{0}">entrar</a> | <a href="https://t.me/ofertas_tech">canal</a></div>
<a class="tgme_widget_message_link_preview" href="https://www.amazon.com.br/dp/B0C{0}"><div class="link_preview_site_name accent_color" dir="auto">Amazon.com.br</div><div class="link_preview_title" dir="auto">Smart TV Samsung 50" Crystal UHD 4K</div><div class="link_preview_description" dir="auto">Compre online com ótimos preços e frete grátis.</div></a>
<div class="tgme_widget_message_footer compact js-message_footer"><div class="tgme_widget_message_info short js-message_info"><span class="tgme_widget_message_views">12.4K</span><span class="copyonly"> views</span><span class="tgme_widget_message_meta"><a class="tgme_widget_message_date" href="https://t.me/ofertas_tech/{0}"><time datetime="2025-03-01T10:{1:02}:00+00:00" class="time">10:{1:02}</time></a></span></div></div>
</div></div></div>
)html",
      n, n % 60);
}

// Joins a fixed head, the requested number of posts and the closing tags. Zero posts still give a
// complete page with an empty history section.
std::string pagina(int posts) {
  std::string p =
      R"html(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Ofertas Tech – Telegram</title><meta name="viewport" content="width=device-width, initial-scale=1.0"><link href="//telegram.org/css/widget-frame.css?71" rel="stylesheet"><script src="//telegram.org/js/widget-frame.js?68"></script></head>
<body class="widget_frame_base tgme_webpreview emoji_image"><header class="tgme_header search_collapsed"><div class="tgme_header_info"><a class="tgme_header_link" href="https://t.me/ofertas_tech">Ofertas Tech</a></div></header><main class="tgme_main"><section class="tgme_channel_history js-message_history">
)html";
  // Starting at 100000 keeps the numbers distinct and six digits long, so each post has the same
  // length and the page grows linearly with the count. Twenty posts run from 10:40 to 10:59; in a
  // longer page the twenty-first wraps to 10:00.
  for (int i = 0; i < posts; ++i) p += post(100'000 + i);
  // Closes, innermost first, the section, main, body and html tags that the head left open.
  p += "</section></main></body></html>\n";
  return p;
}

void BM_ExtrairPosts(benchmark::State& state) {
  // Built before the loop, so the formatting of the page stays out of the measured time.
  const std::string p = pagina(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The result lives for one round only, so freeing the posts is timed along with extracting
    // them.
    auto posts = zelvo::extrair_posts(p);
    benchmark::DoNotOptimize(posts);
    // The error test comes first because size() may be read only from a successful result. The
    // exact count keeps a parser that drops posts from passing as a faster one.
    if (!posts || posts->size() != static_cast<std::size_t>(state.range(0))) {
      state.SkipWithError("número de posts errado");
      // SkipWithError only marks the run as failed; leaving the loop is up to this code.
      break;
    }
  }
  rusage uso{};
  // Read after the loop so that the peak covers the extractions. It belongs to the whole process
  // and never falls, so a run also carries the peak of those before it.
  getrusage(RUSAGE_SELF, &uso);
  state.SetItemsProcessed(state.iterations());  // items = pages
  // The product is unsigned because size() is, hence the cast back to the signed type the library
  // takes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.size()));
  state.counters["pagina_KiB"] = static_cast<double>(p.size()) / 1024.0;
  // Linux gives ru_maxrss in KiB, so one division yields MiB: 204800 becomes 200.
  state.counters["pico_RSS_MiB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ExtrairPosts)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
