-- Section headings of a manual page are upper case ("NAME", "SYNOPSIS"), as man readers expect.
function Header(header)
  if header.level == 1 then
    return pandoc.walk_block(header, {
      Str = function(text) return pandoc.Str(text.text:upper()) end,
    })
  end
end
