/*
 * Picks a ready-made reply by counting keyword hits. offlineReply trims the message to whole
 * characters, decides between Chinese and English, and scores the topics of that language: Chinese
 * keywords are searched for as substrings, English ones are compared with lower-cased tokens or,
 * when they hold a space, with the tokens joined again. The highest score wins, a message without
 * a hit gets that language's topic without keywords, and a hash chooses among the replies. Nothing
 * is remembered between messages; the topic table is built once and then only read.
 */
#include "backend/responder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "backend/language.h"

namespace petbackend {

namespace {

// Earlier topics win ties, so the ones that look after the child come first.
std::vector<Topic> makeTopics() {
    // Entries without the last value are English. English keywords must be in lower case and
    // without apostrophes, because that is how tokens arrive; one that holds a space is treated as
    // a phrase. Each entry needs at least one reply, and an entry with no keywords becomes its
    // language's default.
    return {
        {"hurt",
         {"hurt", "hurts", "pain", "bleeding", "injured", "sick", "ill", "fever", "ouch", "bully", "bullied",
          "emergency", "am lost", "hit me", "hits me", "hurt me"},
         {"Oh no, I'm sorry. Please tell a grown-up you trust right away, they can help you.",
          "That sounds hard. Let's find a grown-up who can help you, okay?",
          "I care about you. Please go and tell a parent or a teacher what happened."}},
        {"grown-up",
         {"kill", "gun", "knife", "blood", "drugs", "drug", "alcohol", "beer", "cigarette", "smoke", "sex", "naked",
          "weapon", "murder"},
         {"That's something to talk about with a grown-up you trust. Shall we play a game instead?",
          "Let's ask a grown-up about that one. Do you want to hear about my favourite toy?",
          "Hmm, that's a grown-up question. How about we talk about animals?"}},
        {"private",
         {"password", "address", "phone number", "where do you live", "where you live", "credit card", "secret code"},
         {"Let's keep that private! Only share it when a grown-up you trust says it's okay.",
          "That's private information. Ask a grown-up before you share it with anyone.",
          "Shh, that's a secret to keep safe! Let's talk about something fun instead."}},
        {"sad",
         {"sad", "unhappy", "cry", "crying", "cried", "lonely", "upset", "miss", "alone", "tears"},
         {"I'm sorry you feel sad. I'm right here with you. Do you want a big hug?",
          "It's okay to feel sad sometimes. Talking to someone you love can help.",
          "Sending you a warm, fluffy hug! Shall we do something fun together?"}},
        {"scared",
         {"scared", "afraid", "scary", "fear", "frightened", "nightmare", "monster", "ghost", "dark", "worried",
          "nervous"},
         {"It's okay to feel scared. Take a slow, deep breath with me.",
          "You are brave! And a grown-up you love is always there to help.",
          "Let's turn on a little light and think of something happy together."}},
        {"angry",
         {"angry", "mad", "furious", "hate", "annoyed", "unfair", "grumpy"},
         {"Feeling angry is okay. Let's take three deep breaths together.",
          "When I feel grumpy, I stomp my paws and then I feel better. Want to try?",
          "I understand. Can you tell me what made you feel that way?"}},
        {"happy",
         {"happy", "glad", "excited", "great", "awesome", "yay", "wonderful", "fun", "hooray"},
         {"Yay! I'm so happy when you're happy!", "That's wonderful! Tell me more!",
          "Hooray! That makes my tail wag!"}},
        {"greeting",
         {"hello", "hi", "hey", "morning", "afternoon", "evening", "howdy", "hiya"},
         {"Hello, my friend! I'm so happy to see you!", "Hi there! What shall we do today?",
          "Hey! I missed you! How are you?"}},
        {"how-are-you",
         {"how are you", "how do you feel", "are you ok", "are you okay", "how you doing", "how is your day"},
         {"I'm feeling great, thank you for asking! How are you?", "I'm happy and full of energy today!",
          "I feel wonderful because you're here!"}},
        {"name",
         {"your name", "who are you", "what are you", "are you called"},
         {"I'm your pet! You can give me any name you like.", "I'm your fluffy friend, and I love to play!",
          "I'm your pet pal. What's your name?"}},
        {"animals",
         {"dog",  "puppy", "cat",      "kitten", "animal", "bird",    "fish", "rabbit", "bunny", "horse",    "cow",
          "lion", "tiger", "elephant", "monkey", "bear",   "penguin", "duck", "pig",    "frog",  "dinosaur", "pet"},
         {"I love animals! Which one is your favourite?", "Animals are amazing! Can you make an animal sound?",
          "Did you know elephants can hear with their feet? Animals are so cool!"}},
        {"food",
         {"food",  "eat",       "eating", "hungry", "lunch",  "dinner",   "breakfast", "snack",
          "apple", "banana",    "pizza",  "cake",   "cookie", "ice",      "cream",     "candy",
          "fruit", "vegetable", "carrot", "milk",   "yummy",  "delicious"},
         {"Yummy! Fruit and veggies make us strong and happy.", "I love snacks! What's your favourite food?",
          "Mmm, that sounds delicious! Don't forget to drink some water too."}},
        {"play",
         {"play", "game", "games", "toy", "toys", "ball", "run", "jump", "hide", "seek", "tag", "puzzle", "race"},
         {"Let's play! I love chasing balls!", "Playing is my favourite thing! What game shall we play?",
          "Ready, set, go! I'm so fast when I run!"}},
        {"bedtime",
         {"sleep", "sleepy", "bed", "bedtime", "night", "goodnight", "tired", "dream", "nap", "yawn"},
         {"Good night! Sweet dreams, my friend.", "Time to snuggle up. I'll dream about playing with you!",
          "Yawn! Sleep helps us grow big and strong. Night night!"}},
        {"colours",
         {"color", "colour", "colors", "colours", "red", "blue", "green", "yellow", "pink", "purple", "orange",
          "rainbow", "black", "white"},
         {"I love colours! My favourite is sunny yellow. What's yours?",
          "Rainbows have red, orange, yellow, green, blue and purple!", "What a pretty colour! You have good taste."}},
        {"school",
         {"school", "teacher", "class", "homework", "learn", "learning", "read", "reading", "write", "math", "draw",
          "drawing", "kindergarten", "lesson"},
         {"Learning new things is so much fun! What did you learn today?",
          "You're so clever! I love hearing about school.", "Drawing and reading are great. Can you teach me?"}},
        {"family",
         {"mom", "mum", "mommy", "mummy", "dad", "daddy", "mother", "father", "sister", "brother", "grandma", "grandpa",
          "granny", "family", "baby", "parents"},
         {"Families are wonderful! Give them a big hug from me.", "Your family loves you very much!",
          "That's so nice! Tell me more about your family."}},
        {"friends",
         {"friend", "friends", "buddy", "share", "sharing", "together"},
         {"Friends are the best! I'm happy to be your friend too.", "Sharing and being kind makes friends happy!",
          "Playing together with friends is the most fun!"}},
        {"weather",
         {"weather", "rain", "raining", "sunny", "sun", "snow", "snowing", "cloud", "wind", "windy", "storm", "cold",
          "hot"},
         {"I love splashing in puddles when it rains!", "Sunny days are perfect for playing outside!",
          "Snow is so fluffy! Let's build a snowman."}},
        {"music",
         {"sing", "song", "songs", "music", "dance", "dancing", "piano", "guitar", "drum"},
         {"La la la! I love to sing and dance!", "Let's dance together! Wiggle, wiggle!",
          "Music makes my ears wiggle. Can you sing me a song?"}},
        {"birthday",
         {"birthday", "party", "present", "presents", "gift", "balloon", "balloons"},
         {"Happy birthday! I hope you have the best day ever!", "Parties are so much fun! Let's celebrate!",
          "Balloons and cake! Hooray!"}},
        {"thanks",
         {"thank", "thanks", "thank you"},
         {"You're very welcome! You're so polite.", "Aww, thank you! You're the best.", "That's very kind of you!"}},
        {"love",
         {"love", "hug", "kiss", "cuddle", "love you", "like you"},
         {"I love you too! You're my best friend.", "Big hugs for you!", "You make my heart happy!"}},
        {"goodbye",
         {"bye", "goodbye", "see you", "leaving", "have to go"},
         {"Bye bye! Come back and play soon!", "See you later, alligator!", "Goodbye, my friend! I'll miss you!"}},
        {"joke",
         {"joke", "funny", "laugh", "silly"},
         {"Why did the puppy sit in the shade? Because he didn't want to be a hot dog!",
          "What do you call a sleeping dinosaur? A dino-snore!", "Hee hee! You're so funny!"}},
        {"default",
         {},
         {"That's interesting! Tell me more.", "Wow, really? I love listening to you!",
          "Hmm, let me think. What do you think about it?", "I like talking with you! What shall we do next?"}},
        {"hurt-zh",
         {"疼", "受伤", "流血", "生病", "发烧", "欺负", "迷路"},
         {"哎呀，我很担心你。快去告诉你信任的大人吧。", "这听起来很难受。我们去找一个大人帮帮你，好吗？"},
         true},
        {"grown-up-zh",
         {"枪", "刀", "杀", "血", "毒品", "喝酒", "抽烟", "密码", "地址"},
         {"这个问题去问问你信任的大人吧。我们来玩个游戏好吗？", "这是大人的问题哦。我们聊聊小动物吧！"},
         true},
        {"sad-zh",
         {"难过", "伤心", "哭", "孤单", "想念", "不开心"},
         {"别难过，我一直陪着你。给你一个大大的拥抱！", "有时候难过也没关系。和爱你的人说说话会好一点。"},
         true},
        {"scared-zh",
         {"害怕", "怕", "吓", "噩梦", "怪物", "担心"},
         {"别怕，我们一起慢慢地深呼吸。", "你很勇敢！爱你的大人会一直保护你。"},
         true},
        {"angry-zh",
         {"生气", "讨厌", "愤怒"},
         {"生气也没关系。我们一起深呼吸三次吧。", "我明白。能告诉我发生了什么吗？"},
         true},
        {"greeting-zh",
         {"你好", "早上好", "晚上好", "嗨", "哈喽"},
         {"你好呀，我的好朋友！见到你真开心！", "嗨！我们今天玩什么呢？"},
         true},
        {"animals-zh",
         {"狗", "猫", "动物", "小鸟", "鱼", "兔", "马", "狮子", "老虎", "大象", "猴子", "熊", "企鹅", "恐龙"},
         {"我最喜欢小动物了！你最喜欢哪一种？", "动物真神奇！你会学小动物叫吗？"},
         true},
        {"food-zh",
         {"吃", "饿", "饭", "苹果", "香蕉", "蛋糕", "饼干", "水果", "蔬菜", "牛奶", "好吃"},
         {"好吃！多吃水果和蔬菜，我们会长得壮壮的。", "我也爱吃零食！你最喜欢吃什么？"},
         true},
        {"play-zh",
         {"玩", "游戏", "玩具", "球", "跑", "跳", "捉迷藏"},
         {"我们一起玩吧！我最喜欢追球了！", "玩游戏最开心了！我们玩什么呢？"},
         true},
        {"bedtime-zh",
         {"睡觉", "困", "晚安", "做梦", "床"},
         {"晚安！祝你做个好梦。", "该睡觉啦，睡觉能让我们长得高高的。"},
         true},
        {"colours-zh",
         {"颜色", "红色", "蓝色", "绿色", "黄色", "粉色", "紫色", "彩虹"},
         {"我喜欢颜色！我最喜欢阳光一样的黄色。你呢？", "彩虹有红橙黄绿蓝紫，好漂亮！"},
         true},
        {"school-zh",
         {"学校", "老师", "上课", "作业", "学习", "画画", "幼儿园"},
         {"学新东西真有趣！你今天学了什么？", "你真聪明！给我讲讲学校的事吧。"},
         true},
        {"family-zh",
         {"妈妈", "爸爸", "姐姐", "妹妹", "哥哥", "弟弟", "奶奶", "爷爷", "外婆", "外公", "家"},
         {"家人真好！替我给他们一个大大的拥抱。", "你的家人很爱你哦！"},
         true},
        {"love-zh", {"爱", "喜欢你", "抱抱"}, {"我也爱你！你是我最好的朋友。", "给你一个大大的拥抱！"}, true},
        {"goodbye-zh", {"再见", "拜拜"}, {"再见！快点回来陪我玩哦！", "拜拜，我的好朋友！"}, true},
        {"default-zh",
         {},
         {"真有趣！再给我讲讲吧。", "哇，真的吗？我最喜欢听你说话了！", "嗯，让我想一想。你觉得呢？"},
         true},
    };
}

// FNV-1a depends on the bytes alone, while std::hash may differ between library implementations
// and so change the reply. The bytes are unsigned because a negative char would be sign-extended
// and flip the upper bits of h. The multiplication wraps modulo 2^64.
uint64_t fnv1a(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '\'') {
            current.push_back(static_cast<char>(std::tolower(c)));
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            // A moved-from string holds an unspecified value, so it is emptied before the next
            // word starts.
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    // "I'm", "don't": the part before the apostrophe carries the meaning here.
    for (auto& t : out)
        if (auto at = t.find('\''); at != std::string::npos && at > 0) t.resize(at);
    return out;
}

// At most one insertion, deletion or substitution apart.
bool withinOneEdit(std::string_view a, std::string_view b) {
    // From here a is the shorter one, so insertion and deletion become the same case: b holds one
    // extra character.
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    if (i == a.size()) return true;
    // Equal lengths leave only a substitution, so the differing character is skipped in both.
    // Swapped neighbours count as two edits: "freind" and "friend" differ at index 2, and "ind"
    // against "end" fails.
    if (a.size() == b.size()) return a.substr(i + 1) == b.substr(i + 1);
    // Skips the extra character in b alone: "monky" and "monkey" first differ at index 4, and then
    // "y" equals "y".
    return a.substr(i) == b.substr(i + 1);
}

// Tries the token as it stands, then with each ending cut off, so "playing" reaches "play" and
// "dogs" reaches "dog". The stem must keep at least three letters: "his" is not cut to "hi", which
// would make it a greeting. Keywords are compared as written.
bool wordMatches(const std::string& token, const std::string& keyword) {
    auto close = [&](std::string_view form) {
        // Inexact matching needs five letters on both sides, because short words lie too close
        // together: "cat" and "eat" are one letter apart and belong to different topics.
        return form == keyword || (keyword.size() >= 5 && form.size() >= 5 && withinOneEdit(form, keyword));
    };
    if (close(token)) return true;
    for (std::string_view ending : {"s", "es", "ing", "ed"})
        if (token.size() > ending.size() + 2 && token.ends_with(ending) &&
            close(std::string_view(token).substr(0, token.size() - ending.size())))
            return true;
    return false;
}

bool hasHan(std::string_view text) {
    // Han characters are three-byte sequences starting E3 … E9 in UTF-8 (U+3400 … U+9FFF).
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // In valid UTF-8 a byte from E3 to E9 can only be a lead byte, so stepping byte by byte
        // does not misread the middle of another character. One hit decides for the whole message,
        // even a mixed one.
        if (c >= 0xE3 && c <= 0xE9 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) return true;
    }
    return false;
}

// Only the start of a very long message is read; the reply depends on what it is about.
constexpr std::size_t kReadBytes = 4096;

}  // namespace

const std::vector<Topic>& responderTopics() {
    // Built on the first call, once even when several threads arrive together. The table is const
    // afterwards, so it can be read without a lock and pointers to its topics stay valid.
    static const std::vector<Topic> topics = makeTopics();
    return topics;
}

// An empty message, or one of ASCII punctuation alone, has no words: no topic scores, and the hash
// of a single space picks one of the default replies.
OfflineReply offlineReply(std::string_view message) {
    // With three-byte characters the cut at 4096 lands one byte into the 1366th (1365 × 3 = 4095),
    // and the loop below removes that byte. An invalid byte earlier in the text ends it there
    // instead.
    std::string_view text = message.substr(0, kReadBytes);
    // Do not cut a character in half.
    while (!text.empty() && !isValidUtf8(text)) text.remove_suffix(1);
    const bool chinese = hasHan(text);
    const auto words = chinese ? std::vector<std::string>{} : tokens(text);
    // The spaces around each word make a phrase match whole words only: "How are you?" becomes "
    // how are you ", while "hit me" is not found in " hit men ".
    std::string spaced = " ";
    for (const auto& w : words) spaced += w + " ";
    const Topic* best = nullptr;
    int bestScore = 0;
    const Topic* fallback = nullptr;
    for (const auto& topic : responderTopics()) {
        if (topic.chinese != chinese) continue;
        if (topic.keywords.empty()) {
            // A topic without keywords cannot score, so it is set aside for messages with no hit.
            // Each language needs one, because fallback is dereferenced below when best is null.
            fallback = &topic;
            continue;
        }
        int score = 0;
        for (const auto& keyword : topic.keywords) {
            if (chinese) {
                // Keywords may overlap: "害怕" also contains "怕", so it adds two points to its
                // topic.
                score += text.find(keyword) != std::string_view::npos;
            } else if (keyword.find(' ') != std::string::npos) {
                // A phrase says more than a single word.
                score += 2 * (spaced.find(" " + keyword + " ") != std::string::npos);
            } else {
                // A keyword adds one point however many tokens match it, but one token can serve
                // several keywords: "thank you" earns one for "thank", one for "thanks" and two
                // for the phrase, four in all.
                score += std::any_of(words.begin(), words.end(),
                                     [&](const std::string& w) { return wordMatches(w, keyword); });
            }
        }
        // Strictly greater, so on a tie the earlier topic stays: "my dog is sick" gives hurt and
        // animals one point each, and hurt is kept. The comma puts both assignments under the if.
        if (score > bestScore) best = &topic, bestScore = score;
    }
    const Topic& topic = best ? *best : *fallback;
    // The hash of the words, not of the raw bytes: "Hello!" and "hello" get the same reply.
    const std::string normal = chinese ? std::string(text) : spaced;
    // The remainder is a valid index as long as the topic has a reply. Changing the number of
    // replies changes the divisor, and with it possibly the answer to a given message. Chinese
    // text is hashed with its punctuation, so "你好" and "你好！" may get different replies.
    const auto pick = static_cast<std::size_t>(fnv1a(normal) % topic.replies.size());
    return {topic.name, topic.replies[pick]};
}

}  // namespace petbackend
