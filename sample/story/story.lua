-- The opening story of a new game: the start script calls it at "top"
-- before the party is made and the dungeon entered. Each call of the loop
-- function shows one page in the lower message window and waits (nil) until
-- the player pages on; after the last page the script returns to its caller.
--
-- A page: _name sets the speaker (styled by data/mainName.dat), _face the
-- face picture, _playvoice starts the spoken line, each _text queues a line
-- and _page ends the page. In the text, {base/reading} is ruby, [AARRGGBB]
-- a colour tag ([] the text's own colour again) and #0 the variable "Result".
-- This file is kept in UTF-8; the build writes it into the scripts folder in
-- the program's code page.

local labels = { top = true }

function _story_exist_(label)
  return labels[label] == true
end

local step = 0

function _story_jump_(label)
  step = 0
end

local pages = {
  function()
    -- The number of the dungeon's floors, shown through #0.
    SetVar("Result", 2)
    _name("ミラ")
    _face("mira")
    _playvoice("Vl_story01", false)
    _text("ようこそ、{旅人/たびびと}さん。この{洞窟/どうくつ}は#0つの")
    _text("{階層/かいそう}でできているの。")
    _page(1, 0, true)
  end,
  function()
    _name("旅人")
    _playvoice("Me_story02", false)
    _text("[FFFFA050]苔むした洞窟[]か……。気をつけて進もう。")
    _page(2, 0, true)
  end,
  function()
    _name("ミラ")
    _face("mira")
    _playvoice("Vl_story03", false)
    _text("「{階段/かいだん}を見つけたら、下の階へ進めるわ。")
    _text("{武運/ぶうん}を{祈/いの}ってる」")
    _page(3, 0, true)
  end,
}

function _story_loop_(label)
  step = step + 1
  local page = pages[step]
  if not page then
    print("story: the opening story is over")
    return "r"
  end
  page()
  print(string.format("story: page %d shown", step))
  return nil
end
